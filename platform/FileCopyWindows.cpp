// The copy on Windows: read from the source and written into the staged file in large pieces
// (the staged file is already open, so CopyFileExW, which wants a name it makes itself, has no
// place here); SetFileTime gives the copy the source's time before it is moved into place.
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/OwnedHandle.h"
#include "platform/StagedFile.h"
#include "platform/Utf16.h"

#include <string_view>
#include <windows.h>

namespace palvo::platform {

namespace {

using Failure = FileCopyResult::Failure;

int lastError() {
    return static_cast<int>(::GetLastError());
}

// Equality is judged by size and last write time alone; the contents are not read. A folder or a
// link at the target does not match, nor does a path that cannot be queried, and `existing` holds
// values only once that query has succeeded, so it must come first.
bool sameFile(const BY_HANDLE_FILE_INFORMATION& source, const std::string& target) {
    WIN32_FILE_ATTRIBUTE_DATA existing;
    const std::wstring name = systemPath(target);
    return !name.empty() &&
           ::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &existing) &&
           !(existing.dwFileAttributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
           existing.nFileSizeHigh == source.nFileSizeHigh &&
           existing.nFileSizeLow == source.nFileSizeLow &&
           ::CompareFileTime(&existing.ftLastWriteTime, &source.ftLastWriteTime) == 0;
}

} // namespace

FileCopyResult copyFile(const std::string& source, const std::string& target,
                        const std::atomic<bool>* stop) {
    const std::wstring name = systemPath(source);
    if (name.empty())
        return {Failure::source, ERROR_INVALID_NAME};
    const OwnedHandle in(::CreateFileW(name.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    BY_HANDLE_FILE_INFORMATION status;
    if (in.get() == INVALID_HANDLE_VALUE) {
        // Fetched at once, since a later system call could overwrite the thread's error code.
        const int code = lastError();
        return {code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? Failure::gone
                                                                             : Failure::source,
                code};
    }
    // Size and time come from the open handle, before the first read. If the source is written to
    // during the copy, the copy gets the earlier time, so the next call normally finds a mismatch
    // and copies again.
    if (!::GetFileInformationByHandle(in.get(), &status))
        return {Failure::source, lastError()};
    if (::GetFileType(in.get()) != FILE_TYPE_DISK ||
        (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {Failure::notAFile, 0};
    const std::string targetFolder = folderPart(target);
    const MadeFolder folder = makeFolder(targetFolder);
    // A folder made just now is empty, so there is nothing to compare or clear away. A failure to
    // make it is not reported yet, but kept for the creation below.
    if (!folder.isNew) {
        if (sameFile(status, target))
            return {};
        removeStaleStagedFiles(targetFolder);
    }

    StagedFile copy(target);
    // If creation gives ERROR_PATH_NOT_FOUND (3) and the folder was refused with
    // ERROR_ACCESS_DENIED (5), 5 is reported.
    if (const int code = copy.create())
        return {Failure::target, creationFailure(code, folder.failure)};
    FileCopyResult result{Failure::none, 0, true, 0};
    std::string buffer(1 << 20, '\0');
    for (;;) {
        // Checked before each read, so a stop waits for one piece of at most 1 MiB; with a null
        // pointer the copy cannot be stopped.
        if (stop && stop->load())
            return {Failure::stopped, 0};
        DWORD got = 0;
        if (!::ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            return {Failure::source, lastError()};
        // A successful read of zero bytes marks the end: 2.5 MiB normally takes reads of 1, 1, 0.5
        // and 0 MiB.
        if (got == 0)
            break;
        if (const int code = copy.write(std::string_view(buffer.data(), got)))
            return {Failure::write, code};
        result.bytes += got;
    }
    // Set after the last write, because writing would renew the time that sameFile() compares.
    if (!::SetFileTime(reinterpret_cast<HANDLE>(copy.handle()), nullptr, nullptr,
                       &status.ftLastWriteTime))
        return {Failure::write, lastError()};
    if (const int code = copy.finish())
        return {Failure::write, code};
    if (const int code = copy.replaceTarget())
        return {Failure::target, code};
    return result;
}

// Code 0, which copyFile() gives for a stop or a source that is no file, falls to `other`.
CopyTrouble copyTroubleOf(int code) {
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return CopyTrouble::noAccess;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return CopyTrouble::diskFull;
    default:
        return CopyTrouble::other;
    }
}

} // namespace palvo::platform
