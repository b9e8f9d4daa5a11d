/*
 * Puts counts into words by joining fixed prefixes with plain digits; the totals line is built
 * from the panel texts themselves, so both show the same wording.
 */
#include "form/CounterTexts.h"

#include "form/FormTexts.h"

namespace palvo {

std::array<std::string, FormView::panelCount> panelCountTexts(const ExportCounters& counters) {
    // The order has to match panelCountPrefixes, as a count and its prefix meet only through the
    // panel number.
    const std::int32_t values[FormView::panelCount] = {
        counters.countConv, counters.countMsg, counters.countFiles, counters.countFilesServer};
    std::array<std::string, FormView::panelCount> texts;
    for (int panel = 0; panel < FormView::panelCount; ++panel)
        texts[panel] = formtext::panelCountPrefixes[panel] + std::to_string(values[panel]);
    return texts;
}

std::string totalsLine(const ExportCounters& counters) {
    std::string line;
    for (const std::string& text : panelCountTexts(counters)) {
        // A text always holds at least a digit, so the line is empty only before the first one.
        if (!line.empty())
            line += "  ";
        line += text;
    }
    return line;
}

std::string archiveTotalsLine(std::int64_t added, std::int64_t kept) {
    return formtext::archiveAdded + std::to_string(added) + "  " + formtext::archiveKept +
           std::to_string(kept);
}

} // namespace palvo
