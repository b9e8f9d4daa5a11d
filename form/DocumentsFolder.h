// The current path of the user's Documents folder, the default output folder.
#pragma once

#include <string>

namespace palvo {

// Empty when the system knows none.
std::string documentsFolder();

} // namespace palvo
