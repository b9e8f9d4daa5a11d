// SHA-256 of bytes handed in pieces of any size, and of a whole file: the checksums of an
// export's files and the fingerprint of a message store.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace palvo {

class Sha256 {
public:
    Sha256();

    void update(std::string_view bytes);

    // The digest of every byte handed in since the start; the hash then starts over.
    std::array<unsigned char, 32> finish();

private:
    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> pending_; // the start of a block not yet complete
    std::size_t pendingBytes_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// The digest in lower-case hexadecimal, as sha256sum prints it.
std::string hexOf(const std::array<unsigned char, 32>& digest);

// The hexadecimal digest of the bytes.
std::string sha256Of(std::string_view bytes);

// The hexadecimal digest of the file's bytes. Raises "Cannot read file "%s". %s" where it
// cannot be opened or read.
std::string sha256OfFile(const std::string& path);

// The same for a file read beside other work (the store, say): where it cannot be read, the
// reason in the form of an error's message instead; empty once a stop is asked for.
std::string sha256OfFileUnlessStopped(const std::string& path, const std::atomic<bool>& stop);

} // namespace palvo
