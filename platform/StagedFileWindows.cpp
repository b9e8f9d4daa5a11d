// The staged write on Windows: a temporary file beside the target, created anew and held for
// exclusive access while it is written, then moved over the target with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING). A read-only page in the way is not replaced.
#include "platform/FileSystem.h"
#include "platform/StagedFile.h"
#include "platform/StagedName.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <windows.h>

namespace palvo::platform {

namespace {

HANDLE asHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

int lastError() {
    return static_cast<int>(::GetLastError());
}

// A process that has ended cannot be opened at all; one that runs under another user can be
// opened with this right, or refuses it with access denied, and counts as running.
bool processRuns(DWORD id) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

} // namespace

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
}

StagedFile::~StagedFile() {
    if (asHandle(handle_) != INVALID_HANDLE_VALUE)
        ::CloseHandle(asHandle(handle_));
    if (!temporary_.empty() && !placed_)
        ::DeleteFileW(systemPath(temporary_).c_str());
}

int StagedFile::create() {
    const std::string folder = folderPart(target_);
    for (unsigned attempt = 0;; ++attempt) {
        const std::string candidate = folder + stagedName(::GetCurrentProcessId(), attempt);
        const std::wstring name = systemPath(candidate);
        if (name.empty())
            return ERROR_INVALID_NAME;
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            temporary_ = candidate;
            return 0;
        }
        const int code = lastError();
        if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) ||
            attempt == stagedNameAttempts)
            return code;
    }
}

// The temporary file is made anew either way; only the rename looks at the target.
int StagedFile::createForFreeTarget() {
    return create();
}

int StagedFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
        DWORD written = 0;
        if (!::WriteFile(asHandle(handle_), bytes.data(), piece, &written, nullptr))
            return lastError();
        bytes.remove_prefix(written);
    }
    return 0;
}

int StagedFile::finish() {
    const HANDLE file = asHandle(handle_);
    handle_ = -1;
    return ::CloseHandle(file) ? 0 : lastError();
}

// The temporary file has a name from the start here, so it is always moved.
int StagedFile::placeAtFreeTarget() {
    return -1;
}

int StagedFile::replaceTarget() {
    const std::wstring target = systemPath(target_);
    if (target.empty())
        return ERROR_INVALID_NAME;
    // Windows refuses to replace a read-only file; said here so that every system that runs
    // the program (Wine too) keeps such a page.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && attributes & FILE_ATTRIBUTE_READONLY)
        return ERROR_ACCESS_DENIED;
    if (!::MoveFileExW(systemPath(temporary_).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return lastError();
    placed_ = true;
    return 0;
}

void removeStaleStagedFiles(const std::string& folder) {
    const std::wstring pattern = systemPath(folder + pathSeparator + ".palvo-*.tmp");
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::optional<std::uint32_t> owner = stagedNameOwner(narrowed(found.cFileName));
        if (owner && !processRuns(*owner))
            ::DeleteFileW(systemPath(folder + pathSeparator + narrowed(found.cFileName)).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

} // namespace palvo::platform
