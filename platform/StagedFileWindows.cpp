// The staged write on Windows: a temporary file beside the target, created anew and held for
// exclusive access while it is written, then moved over the target with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING). A read-only page in the way is not replaced.
#include "platform/FileSystem.h"
#include "platform/StagedFile.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <windows.h>

namespace palvo::platform {

namespace {

HANDLE asHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

int lastError() {
    return static_cast<int>(::GetLastError());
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
        const std::string candidate = folder + ".palvo-" + std::to_string(::GetCurrentProcessId()) +
                                      '-' + std::to_string(attempt) + ".tmp";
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
        if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt == 1000)
            return code;
    }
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

} // namespace palvo::platform
