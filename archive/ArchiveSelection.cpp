/*
 * Turns a choice of conversations and days into yes-or-no tests, a Norwegian phrase and a
 * RecordSelection. An empty conversation list or a missing day bound sets no limit on that side.
 * The two chooses() tests judge by the object's own choice, while covered() applies the same rules
 * to a selection passed in, so a change to one belongs in the other.
 */
#include "archive/ArchiveSelection.h"

#include <algorithm>

namespace palvo {

namespace {

bool within(const std::string& day, const std::optional<std::string>& since,
            const std::optional<std::string>& until) {
    // Comparing the strings orders the days correctly only because "YYYY-MM-DD" has fixed width
    // and its largest unit first.
    return (!since || day >= *since) && (!until || day <= *until);
}

} // namespace

ArchiveSelection::ArchiveSelection(std::vector<std::string> conversations,
                                   std::optional<std::string> since,
                                   std::optional<std::string> until)
    : conversations_(std::move(conversations)), since_(std::move(since)), until_(std::move(until)) {
}

std::string ArchiveSelection::text() const {
    std::string text;
    if (conversations_.empty()) {
        text = "alle samtaler";
    } else {
        text = conversations_.size() == 1 ? "samtalen med " : "samtalene med ";
        for (std::size_t at = 0; at < conversations_.size(); ++at) {
            // Three numbers give "samtalene med A, B og C": a comma before B, " og " before the
            // last.
            if (at > 0)
                text += at + 1 == conversations_.size() ? " og " : ", ";
            text += conversations_[at];
        }
    }
    if (since_ && until_)
        text += ", fra " + *since_ + " til og med " + *until_;
    else if (since_)
        text += ", fra og med " + *since_;
    else if (until_)
        text += ", til og med " + *until_;
    else
        text += ", alle datoer";
    return text;
}

RecordSelection ArchiveSelection::record() const {
    return {text(), conversations_, since_, until_};
}

bool ArchiveSelection::chooses(const std::string& contactNumber) const {
    return conversations_.empty() || std::find(conversations_.begin(), conversations_.end(),
                                               contactNumber) != conversations_.end();
}

bool ArchiveSelection::chooses(const std::optional<std::int64_t>& time,
                               const ArchiveClock& clock) const {
    if (!choosesDays())
        return true;
    // The time is turned into a day by the clock first, so a box near midnight counts under its
    // local date.
    return time && within(clock.dateOf(*time), since_, until_);
}

bool ArchiveSelection::covered(const RecordSelection& selection, const std::string& contactNumber,
                               const std::optional<std::string>& day) {
    if (!selection.conversations.empty() &&
        std::find(selection.conversations.begin(), selection.conversations.end(), contactNumber) ==
            selection.conversations.end())
        return false;
    if (!selection.since && !selection.until)
        return true;
    // The day comes ready made here; without one, a selection limited by days doesn't cover the
    // box.
    return day && within(*day, selection.since, selection.until);
}

} // namespace palvo
