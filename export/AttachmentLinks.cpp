#include "export/AttachmentLinks.h"

#include "platform/FileSystem.h"
#include "platform/PageEncoding.h"
#include "platform/Utf8Sequence.h"

namespace palvo {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

void appendPercentEncoded(std::string& target, unsigned char byte) {
    target += '%';
    target += hexDigits[byte >> 4];
    target += hexDigits[byte & 0x0F];
}

} // namespace

bool isSinglePathComponent(std::string_view name) {
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name != "." && name != "..";
}

// The path as a file: address resolves it back to the stored bytes. A browser reads "%" as an
// escape, "#" as a fragment and "?" as a query, takes "\" for "/" where that is no separator,
// drops line breaks and tabs, strips a blank at the end and replaces bytes that are not UTF-8:
// those bytes, and every other control character and blank, are written percent-encoded, as
// is every character that the page's encoding cannot carry.
std::string linkTarget(std::string_view path) {
    std::string target;
    appendLinkTarget(target, path);
    return target;
}

void appendLinkTarget(std::string& target, std::string_view path) {
    target.reserve(target.size() + path.size());
    for (std::size_t at = 0; at < path.size();) {
        const auto byte = static_cast<unsigned char>(path[at]);
        std::size_t length = 1;
        bool encoded = byte <= 0x20 || byte == 0x7F || byte == '%' || byte == '#' || byte == '?' ||
                       (byte == '\\' && platform::pathSeparator != '\\');
        if (byte >= 0x80) {
            const Utf8Sequence sequence = firstUtf8Sequence(path.substr(at));
            // A malformed part goes byte by byte: what follows its first byte is read anew.
            // A character that the page's code page would turn into another (a best fit, "?")
            // goes as its UTF-8 bytes, which is how a browser reads it back.
            encoded = !sequence.wellFormed;
            length = sequence.length;
            if (encoded)
                length = 1;
            else
                encoded = !platform::pageEncodingCarries(path.substr(at, length));
        }
        if (encoded) {
            for (std::size_t part = at; part < at + length; ++part)
                appendPercentEncoded(target, static_cast<unsigned char>(path[part]));
        } else {
            target.append(path.substr(at, length));
        }
        at += length;
    }
}

std::string handoverLinkTarget(std::string_view path) {
    std::string target;
    target.reserve(path.size() + path.size() / 2);
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~' || byte == '/';
        if (unreserved)
            target += c;
        else
            appendPercentEncoded(target, byte);
    }
    return target;
}

} // namespace palvo
