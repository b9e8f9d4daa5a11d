// The search data that the archive's last run wrote, read back piece by piece: a conversation
// this run leaves as it was is searched as it was, without its record being read. Trusted only
// where every file has the digest that the last checksum list gave it.
#pragma once

#include "archive/ArchiveSearchData.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace palvo {

class LastSearchData {
public:
    // A file of the archive's folder by its relative path, and the digest the last list gave
    // it (none where it listed none).
    using PathOf = std::function<std::string(const std::string& relativePath)>;
    using ListedDigest = std::function<std::optional<std::string>(const std::string& relativePath)>;

    // Reads the register sok/samtaler.js; there is nothing to take where it does not read, or
    // where the last run's times were in UTC and this run's are not, or the other way round.
    LastSearchData(const PathOf& pathOf, const ListedDigest& listedDigest, bool utc);

    // This run writes the file: a piece of the last run's of that name is read before.
    void beforeWrite(const std::string& relativePath);

    // Gives the search the entries of the conversation whose folder has this link target, as
    // the last run gave them, as conversation `conversation` of this run; false where the last
    // run's data does not hold them, and the search is then given nothing.
    bool replay(const std::string& linkTarget, std::int32_t conversation,
                ArchiveSearchData& search);

private:
    struct Entry {
        std::int32_t part = 0;
        std::int32_t number = 0;
        std::optional<std::int64_t> seconds;
        std::int32_t offset = 0;
        bool attachment = false;
        std::string text;
    };

    void readPiece();
    void fail();

    PathOf pathOf_;
    std::vector<std::string> pieceDigests_; // of stykke-1.js, stykke-2.js, ...
    std::int32_t piecesRead_ = 0;
    bool failed_ = false;
    std::unordered_map<std::string, std::int32_t> byLink_; // the last run's place of each
    // The entries read but not yet replayed, by the last run's place of their conversation;
    // those of a place before one replayed are let go.
    std::map<std::int32_t, std::vector<Entry>> pending_;
    std::int32_t lastSeen_ = -1; // the last place whose entries were read
};

} // namespace palvo
