/*
 * The guard does nothing here, and the shrink query answers false.
 */
#include "platform/MappedReads.h"

namespace palvo::platform {

void guardMappedReads() {
}

bool mappedFileShrank() noexcept {
    return false;
}

} // namespace palvo::platform
