// Build tool: wraps a PNG picture (at most 256 x 256 pixels) into a Windows icon file of one
// image. Icons have carried PNG-compressed images since Windows Vista, so the picture's own
// bytes are kept as they are and the icon is the same every time it is made.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void littleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: MakeIcon INPUT.png OUTPUT.ico\n";
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(input)),
                          std::istreambuf_iterator<char>());
    // The signature, then the IHDR chunk with width and height.
    if (png.size() < 33 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        png.compare(12, 4, "IHDR") != 0) {
        std::cerr << "MakeIcon: " << argv[1] << " is not a PNG picture\n";
        return 1;
    }
    const std::uint32_t width = bigEndian32(png, 16);
    const std::uint32_t height = bigEndian32(png, 20);
    if (width == 0 || height == 0 || width > 256 || height > 256) {
        std::cerr << "MakeIcon: an icon image is at most 256 x 256 pixels\n";
        return 1;
    }
    std::string icon;
    littleEndian(icon, 0, 2);           // reserved
    littleEndian(icon, 1, 2);           // an icon, not a cursor
    littleEndian(icon, 1, 2);           // one image
    littleEndian(icon, width % 256, 1); // 0 stands for 256
    littleEndian(icon, height % 256, 1);
    littleEndian(icon, 0, 1);  // no palette
    littleEndian(icon, 0, 1);  // reserved
    littleEndian(icon, 1, 2);  // colour planes
    littleEndian(icon, 32, 2); // bits per pixel: red, green, blue and alpha
    littleEndian(icon, static_cast<std::uint32_t>(png.size()), 4);
    littleEndian(icon, 6 + 16, 4); // the image follows the header and its one entry
    icon += png;

    std::ofstream output(argv[2], std::ios::binary);
    output << icon;
    if (!output) {
        std::cerr << "MakeIcon: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
