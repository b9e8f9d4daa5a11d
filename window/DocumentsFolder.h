// The current path of the user's Documents folder; empty when the system knows none.
#pragma once

#include <string>

namespace palvo {

std::string documentsFolder();

} // namespace palvo
