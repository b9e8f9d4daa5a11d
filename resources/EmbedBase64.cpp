// Build tool: writes a C++ source that defines the constant declared in a header as a file's
// bytes in base64 (standard alphabet, padded, no line breaks in the value).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: EmbedBase64 INPUT OUTPUT.cpp HEADER QUALIFIED_NAME\n";
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(input)),
                            std::istreambuf_iterator<char>());
    if (!input.good() && !input.eof()) {
        std::cerr << "EmbedBase64: cannot read " << argv[1] << '\n';
        return 1;
    }
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto byte = [&](std::size_t k) {
            return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
        };
        const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        encoded += alphabet[group >> 18 & 63];
        encoded += alphabet[group >> 12 & 63];
        encoded += i + 1 < bytes.size() ? alphabet[group >> 6 & 63] : '=';
        encoded += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }

    std::ofstream output(argv[2], std::ios::binary);
    output << "// Generated from " << argv[1] << "; do not edit.\n"
           << "#include \"" << argv[3] << "\"\n\n"
           << "const char " << argv[4] << "[] =\n";
    // Split into short literals: some compilers limit the length of one string literal.
    for (std::size_t at = 0; at < encoded.size(); at += 76)
        output << "    \"" << encoded.substr(at, 76) << "\"\n";
    output << "    ;\n";
    if (!output) {
        std::cerr << "EmbedBase64: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
