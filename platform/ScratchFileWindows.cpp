// A file under a fresh name in the folder, opened to be deleted when its handle closes, which
// Windows does also for a program that is killed.
#include "platform/ScratchFile.h"
#include "platform/StagedName.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <windows.h>

namespace palvo::platform {

namespace {

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

ScratchFile::ScratchFile(std::string folder) : folder_(std::move(folder)) {
}

ScratchFile::~ScratchFile() {
    // The -1 that marks "no file yet" has the same bits as INVALID_HANDLE_VALUE, so it must not
    // reach CloseHandle.
    if (handle_ != -1)
        ::CloseHandle(handleOf(handle_));
}

int ScratchFile::create() {
    for (unsigned attempt = 0;; ++attempt) {
        const std::string name = folder_ + "\\" + stagedName(::GetCurrentProcessId(), attempt);
        // CREATE_NEW fails on a taken name instead of opening another's file, and share mode 0
        // refuses other opens while this handle is held.
        const HANDLE file = ::CreateFileW(
            systemPath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            return 0;
        }
        const DWORD code = ::GetLastError();
        // Only a taken name moves on to the next attempt, up to stagedNameAttempts; other errors
        // are returned at once.
        if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) ||
            attempt == stagedNameAttempts)
            return static_cast<int>(code);
    }
}

int ScratchFile::append(std::string_view bytes) {
    if (handle_ == -1)
        if (const int code = create())
            return code;
    while (!bytes.empty()) {
        // The handle was opened without FILE_FLAG_OVERLAPPED, so this structure only supplies the
        // offset and the call still finishes before it returns. The offset is split into halves:
        // 0x100000010 gives Offset 0x10 and OffsetHigh 1.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(size_);
        at.OffsetHigh = static_cast<DWORD>(size_ >> 32);
        // WriteFile takes a 32-bit count, so a pass offers at most 1 GiB; 2.5 GiB goes out in at
        // least three passes.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handleOf(handle_), bytes.data(), piece, &written, &at))
            return static_cast<int>(::GetLastError());
        size_ += written;
        bytes.remove_prefix(written);
    }
    return 0;
}

int ScratchFile::read(std::uint64_t offset, std::size_t length, std::string& bytes) {
    bytes.resize(length);
    std::size_t done = 0;
    while (done < length) {
        OVERLAPPED at{};
        // Worked out anew in each pass, so a short read continues just behind the bytes already
        // received.
        const std::uint64_t from = offset + done;
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(handleOf(handle_), bytes.data() + done, piece, &got, &at))
            return static_cast<int>(::GetLastError());
        // A successful read of nothing would loop forever, so it is reported as reaching the end
        // of the file.
        if (got == 0)
            return ERROR_HANDLE_EOF;
        done += got;
    }
    return 0;
}

} // namespace palvo::platform
