// The compression of whole 64-byte blocks into SHA-256's eight state words, in the two forms
// that Sha256 chooses from once: through the CPU's SHA extensions where it has them, or plain C++.
#pragma once

#include <cstddef>
#include <cstdint>

namespace palvo::sha256 {

using Blocks = void (*)(std::uint32_t* state, const unsigned char* data, std::size_t count);

void portableBlocks(std::uint32_t* state, const unsigned char* data, std::size_t count);

// The compression through the x86 SHA extensions; null where the CPU has none.
Blocks extensionBlocks();

} // namespace palvo::sha256
