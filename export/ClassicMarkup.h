// The message blocks of the classic pages: floating boxes by id, the time line in the user's
// regional formats (UTC), attachments as file links into the client's Downloaded folder.
#pragma once

#include "export/BlockMarkup.h"
#include "export/Clock.h"

#include <cstddef>
#include <string>
#include <vector>

namespace palvo {

class ExportObserver;

class ClassicMarkup : public BlockMarkup {
public:
    // The observer, if any, may give downloaded attachments links of its own.
    ClassicMarkup(std::string dbPath, const Clock& clock, ExportObserver* observer = nullptr);

    void openBlock(PageLines& lines, std::int32_t direction, std::int64_t milliseconds) override;
    void textEntry(PageLines& lines, std::string_view payload) override;
    void downloadedEntry(PageLines& lines, std::string_view serverId,
                         std::string_view fileName) override;
    void onServerEntry(PageLines& lines, std::string_view fileName) override;
    void closeBlock(PageLines& lines, std::int32_t direction) override;

    // Before the lines are written: waits for the copies that their links lead to, and turns
    // the link line of a copy that failed into the file's name with the reason, or into the
    // on-server line where the file was gone.
    void settleLinks(PageLines& lines);

private:
    struct LinkLine {
        std::size_t line; // in the lines not written yet
        std::size_t copy;
        std::string fileName;
    };

    std::string dbPath_;
    // The href of the Downloaded folder, made once: an attachment's link adds its own names.
    std::string downloadedHref_;
    std::string names_; // an attachment's part of its path, kept between entries
    std::string namesTarget_;
    DatesAndTimes blockTimes_;
    ExportObserver* observer_;
    std::vector<LinkLine> linkLines_; // since the lines were last settled
};

} // namespace palvo
