// What one archive run adds: the conversations and days chosen, in words and as the rules that
// tell whether a conversation or a box lies inside them.
#pragma once

#include "archive/ArchiveClock.h"
#include "archive/ArchiveRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace palvo {

class ArchiveSelection {
public:
    // Conversations by their contact numbers as stored (none: all); days "YYYY-MM-DD" in the
    // archive's zone, both included.
    ArchiveSelection(std::vector<std::string> conversations, std::optional<std::string> since,
                     std::optional<std::string> until);

    // "alle samtaler, alle datoer", say.
    std::string text() const;

    RecordSelection record() const;

    bool choosesDays() const noexcept { return since_ || until_; }
    bool chooses(const std::string& contactNumber) const;

    // Whether a box of this time lies inside the days chosen; an undated one only where no
    // days are chosen.
    bool chooses(const std::optional<std::int64_t>& time, const ArchiveClock& clock) const;

    // Whether a run of the record looked at a box of this conversation and time.
    static bool covered(const RecordSelection& selection, const std::string& contactNumber,
                        const std::optional<std::string>& day);

private:
    std::vector<std::string> conversations_;
    std::optional<std::string> since_;
    std::optional<std::string> until_;
};

} // namespace palvo
