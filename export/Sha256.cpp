// The hash's buffering and padding around the block compression chosen for this CPU, and the
// digest of a file read in pieces.
#include "export/Sha256.h"

#include "export/Sha256Blocks.h"
#include "platform/Error.h"
#include "platform/FileReader.h"

#include <algorithm>
#include <cstring>

namespace palvo {

namespace {

constexpr std::array<std::uint32_t, 8> initialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The choice is made on the first call and then kept. A count of 0 is allowed: neither form enters
// its loop, and the state stays as it was.
void compress(std::uint32_t* state, const unsigned char* data, std::size_t count) {
    static const sha256::Blocks chosen = [] {
        const sha256::Blocks extension = sha256::extensionBlocks();
        return extension ? extension : sha256::portableBlocks;
    }();
    chosen(state, data, count);
}

} // namespace

Sha256::Sha256() : state_(initialState), pending_{} {
}

void Sha256::update(std::string_view bytes) {
    // An empty view may carry a null pointer, which must not reach memcpy.
    if (bytes.empty())
        return;
    totalBytes_ += bytes.size();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    // A block begun earlier is filled first, as blocks must follow the order of the bytes. With 40
    // bytes pending and 100 handed in, 24 complete that block, the next 64 are compressed straight
    // from the caller's memory and 12 stay pending.
    if (pendingBytes_ > 0) {
        const std::size_t taken = std::min(size, pending_.size() - pendingBytes_);
        std::memcpy(pending_.data() + pendingBytes_, data, taken);
        pendingBytes_ += taken;
        data += taken;
        size -= taken;
        if (pendingBytes_ < pending_.size())
            return;
        compress(state_.data(), pending_.data(), 1);
        pendingBytes_ = 0;
    }
    const std::size_t blocks = size / 64;
    compress(state_.data(), data, blocks);
    // Fewer than 64 bytes remain here, so between calls there is always room in pending_; finish
    // relies on that.
    pendingBytes_ = size - blocks * 64;
    std::memcpy(pending_.data(), data + blocks * 64, pendingBytes_);
}

std::array<unsigned char, 32> Sha256::finish() {
    // The rest, a 1 bit, zeros and the length in bits as the last 8 bytes: one block, or two
    // where the length does not fit behind the rest.
    unsigned char tail[128] = {};
    std::memcpy(tail, pending_.data(), pendingBytes_);
    tail[pendingBytes_] = 0x80;
    // The 1 bit takes a byte and the length 8, so up to 55 pending bytes fit one block: 55 + 1 + 8
    // = 64.
    const std::size_t tailBytes = pendingBytes_ < 56 ? 64 : 128;
    const std::uint64_t bits = totalBytes_ * 8;
    for (std::size_t i = 0; i < 8; ++i)
        tail[tailBytes - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    compress(state_.data(), tail, tailBytes / 64);

    std::array<unsigned char, 32> digest;
    // Each word gives its high byte first: digest byte 5 is word 1 shifted right by 16.
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<unsigned char>(state_[i / 4] >> (24 - 8 * (i % 4)));
    *this = Sha256();
    return digest;
}

std::string hexOf(const std::array<unsigned char, 32>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (const unsigned char byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::string sha256Of(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hexOf(hash.finish());
}

std::string sha256OfFile(const std::string& path) {
    Sha256 hash;
    // A code other than 0 means failure; the digest of the pieces read until then is dropped.
    if (const int code =
            platform::readFile(path, [&hash](std::string_view piece) { hash.update(piece); }))
        throw Error(fileErrorText("Cannot read", path, code));
    return hexOf(hash.finish());
}

namespace {

// Thrown out of the piece callback to leave readFile early, and caught in the function below.
struct DigestStopped {};

} // namespace

std::string sha256OfFileUnlessStopped(const std::string& path, const std::atomic<bool>& stop) {
    Sha256 hash;
    try {
        if (const int code = platform::readFile(path, [&](std::string_view piece) {
                // The flag is looked at once per piece, so a stop asked for after the last piece
                // still yields the digest.
                if (stop.load())
                    throw DigestStopped{};
                hash.update(piece);
            }))
            return fileErrorText("Cannot read", path, code);
    } catch (const DigestStopped&) {
        return {};
    }
    return hexOf(hash.finish());
}

} // namespace palvo
