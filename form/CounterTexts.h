// The four counters in the status panels' words: each panel's text, and all four on one line as
// palvo-export prints its totals.
#pragma once

#include "export/Counters.h"
#include "form/FormView.h"

#include <array>
#include <cstdint>
#include <string>

namespace palvo {

// Each panel's prefix and its count in plain digits, panel 0 to 3.
std::array<std::string, FormView::panelCount> panelCountTexts(const ExportCounters& counters);

// The four panel texts, two blanks between them, no line end.
std::string totalsLine(const ExportCounters& counters);

// An archive run's entries added and entries kept that the store no longer has, two blanks
// between them, no line end.
std::string archiveTotalsLine(std::int64_t added, std::int64_t kept);

} // namespace palvo
