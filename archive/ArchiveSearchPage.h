// The archive's search page, sok.htm: a box for words and phrases, a choice of conversation and
// days, and the results, found by sok.js in the data that the run wrote under sok/.
#pragma once

#include "export/PageLines.h"

#include <string>

namespace palvo {

PageLines searchPage(const std::string& madeAt, const std::string& program,
                     const std::string& zoneLabel);

} // namespace palvo
