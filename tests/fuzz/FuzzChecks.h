// What must hold after any store is exported, in each edition, for the fuzz target; a breach
// aborts with what was found, so that libFuzzer keeps the input.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace palvo::fuzz {

[[noreturn]] void breach(const std::string& what);

// The classic pages: nothing under the output folder but the export folder and its pages,
// each ending with its last line.
void checkClassicPages(const std::filesystem::path& output);

// The handed-over export: the pages and the overview as above, and below vedlegg/ nothing but
// copies of files of the Downloaded folder, each holding its source's bytes.
void checkHandover(const std::filesystem::path& output, const std::filesystem::path& downloaded);

// The archive: its root files, pages ending with their last line, copies as above, and a
// checksum file (required once the run has finished) that lists every other file with its
// digest.
void checkArchive(const std::filesystem::path& output, const std::filesystem::path& downloaded,
                  bool finished);

// The ids of every entry of the archive's record; an id given twice is a breach.
std::set<std::string> archivedIds(const std::filesystem::path& output);

// Every entry archived before an update is still archived after it.
void checkKept(const std::set<std::string>& before, const std::set<std::string>& after);

// The archive's search data, each file's bytes by its name.
std::map<std::string, std::string> searchData(const std::filesystem::path& output);

// An update from the same store made the same search data, from the last run's.
void checkSameSearch(const std::map<std::string, std::string>& before,
                     const std::map<std::string, std::string>& after);

// The store file holds its bytes, and nothing has appeared beside it but what a reader makes.
void checkStore(const std::filesystem::path& storeFolder, std::string_view bytes);

} // namespace palvo::fuzz
