/*
 * Counts the export's steps and redraws one status line in place on a terminal, at most once per
 * interval. The messages and files shown are read from the caller's counters at each redraw, so
 * these, and the copy totals when given, must outlive the object.
 */
#include "cli/ProgressLine.h"

#include "form/FormTexts.h"

namespace palvo::cli {

namespace {
constexpr auto redrawInterval = std::chrono::milliseconds(250);
}

ProgressLine::ProgressLine(std::FILE* terminal, std::int64_t conversations,
                           const ExportCounters& counters, const CopyTotals* copies)
    : terminal_(terminal), conversations_(conversations), counters_(counters), copies_(copies) {
}

void ProgressLine::advance(ExportStep step) {
    // Every step other than a conversation counts as a message row.
    if (step == ExportStep::conversation)
        ++conversationsDone_;
    else
        ++messageRows_;
    const Clock::time_point now = Clock::now();
    // drawn_ starts equal to started_, so a run shorter than 250 ms draws nothing.
    if (now - drawn_ >= redrawInterval) {
        drawn_ = now;
        draw();
    }
}

void ProgressLine::draw() {
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    const double rate = seconds > 0 ? static_cast<double>(messageRows_) / seconds : 0;
    // The panels' own names, without the totals' colons.
    const auto* const names = formtext::panelDesignTexts;
    std::fprintf(terminal_, "\r%s %lld/%lld  %s %d  %s %d  %.0f meldinger/s", names[0],
                 static_cast<long long>(conversationsDone_), static_cast<long long>(conversations_),
                 names[1], counters_.countMsg, names[2], counters_.countFiles, rate);
    if (copies_)
        std::fprintf(terminal_, "  Kopiert %lld (%.1f MB)",
                     static_cast<long long>(copies_->filesCopied),
                     static_cast<double>(copies_->bytesCopied) / 1e6);
    // Erases to the line's end, so that a shorter text leaves no tail of a longer one.
    std::fputs("\033[K", terminal_);
    std::fflush(terminal_);
}

void ProgressLine::clear() {
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
}

} // namespace palvo::cli
