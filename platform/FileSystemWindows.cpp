// File tests and folders through the wide file API, every path in its long form, so that names
// beyond the ANSI code page and paths longer than MAX_PATH work.
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "platform/OwnedHandle.h"
#include "platform/Utf16.h"
#include "platform/Utf8Sequence.h"

#include <array>
#include <memory>
#include <windows.h>

namespace palvo::platform {

const char pathSeparator = '\\';

namespace {

enum class Entry { none, file, folder };

// Opened for no access at all, which another program's share mode cannot refuse, and through
// any link to its target; a broken link names nothing.
Entry entryAt(const std::string& path) {
    const std::wstring name = systemPath(path);
    if (name.empty())
        return Entry::none;
    HANDLE raw =
        ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
        // A file held open by a program that allows no sharing at all still exists.
        if (::GetLastError() != ERROR_SHARING_VIOLATION)
            return Entry::none;
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return Entry::none;
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? Entry::folder : Entry::file;
    }
    const OwnedHandle handle(raw);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(raw, &information))
        return Entry::none;
    return information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? Entry::folder : Entry::file;
}

// Where the folders of a long-form path begin: after "\\?\C:\" or "\\?\UNC\server\share\".
std::size_t rootLength(const std::wstring& path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        std::size_t end = path.find(L'\\', 8);
        end = end == std::wstring::npos ? end : path.find(L'\\', end + 1);
        return end == std::wstring::npos ? path.size() : end + 1;
    }
    if (path.starts_with(L"\\\\?\\") && path.size() >= 7 && path[5] == L':')
        return 7;
    return 0;
}

// The devices of the Win32 name space, as Windows' documentation of file names lists them.
constexpr std::array<std::string_view, 24> reservedNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM0", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT0", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

bool sameAsciiLettersIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && foldedAscii(a) == foldedAscii(b);
}

// The length of the device name that the name begins with, or 0. Windows takes the part before
// the first dot, without trailing blanks, as the device: "nul.htm" and "COM1 .htm" are devices.
std::size_t reservedNameLength(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    while (base.ends_with(' '))
        base.remove_suffix(1);
    for (std::string_view reserved : reservedNames)
        if (sameAsciiLettersIgnoringCase(base, reserved))
            return base.size();
    // The ports with a superscript digit are devices too: COM¹, LPT², COM³.
    for (std::string_view digit : {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"})
        if (base.size() == 5 && base.ends_with(digit) &&
            (sameAsciiLettersIgnoringCase(base.substr(0, 3), "COM") ||
             sameAsciiLettersIgnoringCase(base.substr(0, 3), "LPT")))
            return base.size();
    return 0;
}

} // namespace

bool fileExists(const std::string& path) {
    return entryAt(path) == Entry::file;
}

int removeFile(const std::string& path) {
    const std::wstring name = systemPath(path);
    if (name.empty() || ::DeleteFileW(name.c_str()))
        return 0;
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? 0
                                                                        : static_cast<int>(code);
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    const std::wstring name = systemPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (name.empty() || !::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool folderExists(const std::string& path) {
    return entryAt(path) == Entry::folder;
}

std::string folderPart(const std::string& fileName) {
    return fileName.substr(0, fileName.find_last_of("\\:") + 1);
}

int createFolders(const std::string& path) {
    const std::wstring full = systemPath(path);
    if (full.empty())
        return ERROR_INVALID_NAME;
    // The deepest folder refused is the reason: every one below it fails as not found, and
    // one above it that is there may answer "access denied" rather than "already exists".
    DWORD refused = 0;
    const auto create = [&refused](const std::wstring& folder) {
        if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
            const DWORD code = ::GetLastError();
            if (code != ERROR_ALREADY_EXISTS && code != ERROR_PATH_NOT_FOUND)
                refused = code;
        }
    };
    for (std::size_t at = full.find(L'\\', rootLength(full)); at != std::wstring::npos;
         at = full.find(L'\\', at + 1))
        create(full.substr(0, at));
    create(full);
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return static_cast<int>(refused != 0 ? refused : ERROR_PATH_NOT_FOUND);
}

MadeFolder makeFolder(const std::string& path) {
    const std::wstring name = systemPath(path);
    if (!name.empty() && ::CreateDirectoryW(name.c_str(), nullptr))
        return {true, 0};
    if (!name.empty() && ::GetLastError() == ERROR_ALREADY_EXISTS)
        return {};
    return {false, createFolders(path)};
}

int creationFailure(int createCode, int folderCode) {
    return createCode == ERROR_PATH_NOT_FOUND && folderCode != 0 ? folderCode : createCode;
}

std::string systemErrorText(int code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, decltype(&::LocalFree)> owned(buffer, &::LocalFree);
    if (length == 0)
        return "Error " + std::to_string(static_cast<unsigned long>(code));
    return narrowed(std::wstring_view(buffer, length));
}

// The engine converts the name to UTF-16 itself and hands it to CreateFileW as it is.
std::string engineFileName(const std::string& path) {
    const std::wstring name = systemPath(path);
    return name.empty() ? path : narrowed(name);
}

std::string absolutePath(const std::string& path) {
    std::wstring name = systemPath(path);
    if (name.starts_with(L"\\\\?\\UNC\\"))
        name = L"\\\\" + name.substr(8);
    else if (name.starts_with(L"\\\\?\\"))
        name = name.substr(4);
    return name.empty() ? path : narrowed(name);
}

// Windows drops trailing dots and blanks from a name and gives device names to the device; such
// a page could not be created under its own name.
const std::size_t maximumFileNameLength = 255;

// Each character is one UTF-16 unit, or two beyond U+FFFF (four bytes of UTF-8); a malformed
// part is one U+FFFD, as the name reaches the system.
std::size_t fileNamePrefixFitting(std::string_view name, std::size_t units) {
    std::size_t at = 0;
    std::size_t used = 0;
    while (at < name.size()) {
        const Utf8Sequence sequence = firstUtf8Sequence(name.substr(at));
        const std::size_t width = sequence.wellFormed && sequence.length == 4 ? 2 : 1;
        if (used + width > units)
            break;
        used += width;
        at += sequence.length;
    }
    return at;
}

std::string creatableFileName(std::string name) {
    for (auto it = name.rbegin(); it != name.rend() && (*it == '.' || *it == ' '); ++it)
        *it = '_';
    if (const std::size_t length = reservedNameLength(name))
        name.insert(length, 1, '_');
    return name;
}

// The file system compares names without regard to case, by the upper case of each character.
std::string fileNameKey(const std::string& name) {
    const std::wstring wide = widened(name);
    if (wide.empty())
        return {};
    std::wstring upper(wide.size(), L'\0');
    const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                                       static_cast<int>(wide.size()), upper.data(),
                                       static_cast<int>(upper.size()), nullptr, nullptr, 0);
    upper.resize(static_cast<std::size_t>(length));
    return narrowed(upper);
}

} // namespace palvo::platform
