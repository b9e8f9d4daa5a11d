// The message blocks of the classic pages: floating boxes by id, the time line in the user's
// regional formats (UTC), attachments as file links into the client's Downloaded folder.
#pragma once

#include "export/BlockMarkup.h"
#include "export/Clock.h"

#include <string>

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

private:
    std::string dbPath_;
    const Clock& clock_;
    ExportObserver* observer_;
};

} // namespace palvo
