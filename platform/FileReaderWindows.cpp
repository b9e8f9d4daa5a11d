// The reader on Windows: the long form of the path, every kind of sharing allowed (the client
// may write or remove its files while we read them), and ReadFile into one buffer.
#include "platform/FileReader.h"
#include "platform/OwnedHandle.h"
#include "platform/Utf16.h"

#include <memory>
#include <windows.h>

namespace palvo::platform {

namespace {

int lastError() {
    return static_cast<int>(::GetLastError());
}

} // namespace

int readFile(const std::string& path, const std::function<void(std::string_view)>& piece) {
    const std::wstring name = systemPath(path);
    if (name.empty())
        return ERROR_INVALID_NAME;
    const OwnedHandle file(::CreateFileW(
        name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        return lastError();
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return ERROR_INVALID_FUNCTION;
    LARGE_INTEGER fileSize{};
    const std::size_t size = readBufferSize(
        ::GetFileSizeEx(file.get(), &fileSize) ? static_cast<std::uint64_t>(fileSize.QuadPart) : 0);
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.get(), static_cast<DWORD>(size), &got, nullptr))
            return lastError();
        if (got == 0)
            return 0;
        piece(std::string_view(buffer.get(), got));
    }
}

} // namespace palvo::platform
