// The Windows platform services: folder parts with "\" and ":", the names Windows refuses and
// how it compares names, long paths and names beyond ASCII, files held by other programs,
// the environment folders and the regional formats read again after a change.
#include "form/StoreLocation.h"
#include "platform/DatePicture.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/LocalClock.h"
#include "platform/StagedFile.h"
#include "platform/Utf16.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/FixtureStore.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <windows.h>

namespace palvo {
namespace {

namespace fs = std::filesystem;
using platform::fileExists;
using platform::folderExists;

// Runs the platform services against the real Windows calls and compares exact texts. The
// table-driven tests hand a given text to one function, and the member called name becomes the
// last part of the test's name. Tests that change the environment or the user's regional formats
// hold a guard object whose destructor puts the old state back, so that the next test starts from
// it. Regional formats are kept in memory by the platform code, so a changed one shows only after
// reloadRegionalFormats().
struct TextCase {
    const char* name;
    std::string given;
    std::string expected;
};

class FolderPart : public ::testing::TestWithParam<TextCase> {};

// The separator stays in the result, so a file name can be appended directly. "D:PalvoKVX.db"
// gives "D:" with no backslash added, because that would turn a path relative to the drive's
// current folder into one from its root.
TEST_P(FolderPart, endsAtTheLastBackslashOrColon) {
    EXPECT_EQ(platform::folderPart(GetParam().given), GetParam().expected);
}

// GoogleTest accepts only letters, digits and underscores in the name this lambda returns, and the
// names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Paths, FolderPart,
    ::testing::Values(TextCase{"file", "C:\\Users\\Kari\\PalvoKVX.db", "C:\\Users\\Kari\\"},
                      TextCase{"driveOnly", "D:PalvoKVX.db", "D:"},
                      TextCase{"share", "\\\\server\\share\\PalvoKVX.db", "\\\\server\\share\\"},
                      TextCase{"slashIsNoSeparator", "a/b.db", ""},
                      TextCase{"none", "PalvoKVX.db", ""},
                      TextCase{"folder", "C:\\Data\\", "C:\\Data\\"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class CreatableFileName : public ::testing::TestWithParam<TextCase> {};

// The underscore goes right behind the device name, before blanks and the first dot, because
// Windows looks for a device in that part. At the end of a name each dot or blank is replaced by
// its own underscore: the four characters after "Kari" in "Kari . ." become four underscores.
TEST_P(CreatableFileName, changesWhatWindowsWouldNotCreate) {
    EXPECT_EQ(platform::creatableFileName(GetParam().given), GetParam().expected);
}

// The bytes C2 B9 are a superscript one, which Windows takes for a port digit just like "1". COM10
// has two digits and so is an ordinary name.
INSTANTIATE_TEST_SUITE_P(
    Names, CreatableFileName,
    ::testing::Values(TextCase{"ordinary", "Kari (1) AS.htm", "Kari (1) AS.htm"},
                      TextCase{"device", "CON.htm", "CON_.htm"},
                      TextCase{"deviceAnyCase", "nul.htm", "nul_.htm"},
                      TextCase{"deviceWithoutExtension", "AUX", "AUX_"},
                      TextCase{"deviceBeforeBlanks", "PRN  .htm", "PRN_  .htm"},
                      TextCase{"deviceWithTwoExtensions", "com1.tar.htm", "com1_.tar.htm"},
                      TextCase{"portZero", "LPT0.htm", "LPT0_.htm"},
                      TextCase{"portWithSuperscript", "COM\xC2\xB9.htm", "COM\xC2\xB9_.htm"},
                      TextCase{"longerThanADevice", "CONSOLE.htm", "CONSOLE.htm"},
                      TextCase{"deviceInside", "A CON.htm", "A CON.htm"},
                      TextCase{"portTen", "COM10.htm", "COM10.htm"},
                      TextCase{"trailingDot", "Kari.", "Kari_"},
                      TextCase{"trailingBlanksAndDots", "Kari . .", "Kari____"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FileNameKey, comparesWithoutRegardToCaseBeyondAsciiToo) {
    EXPECT_EQ(platform::fileNameKey("Kari (1) .htm"), platform::fileNameKey("KARI (1) .HTM"));
    // The bytes spell "Ærø" and "æRØ", so a folding of A to Z alone would leave these two keys
    // different.
    EXPECT_EQ(platform::fileNameKey("\xC3\x86r\xC3\xB8.htm"),
              platform::fileNameKey("\xC3\xA6R\xC3\x98.HTM"));
    EXPECT_NE(platform::fileNameKey("a.htm"), platform::fileNameKey("b.htm"));
}

// A folder deeper than MAX_PATH with letters beyond the ANSI code page in its name.
struct DeepFolder {
    DeepFolder() {
        folder = test::utf8(temp.path());
        // Each level adds a backslash and a name of 66 UTF-16 units: 60 letters, a blank, "Ærø", a
        // blank and a Chinese character. Five levels make 335 units, beyond the 260 of MAX_PATH
        // whatever the temporary folder is, while a single name stays below the limit of 255.
        for (int level = 0; level < 5; ++level)
            folder += "\\" + std::string(60, static_cast<char>('a' + level)) +
                      " \xC3\x86r\xC3\xB8 \xE4\xB8\xAD";
    }
    test::TempFolder temp;
    std::string folder;
};

TEST(LongPaths, foldersAndStagedFilesBeyondMaxPath) {
    DeepFolder deep;
    // size() counts UTF-8 bytes, of which the five levels alone give 355. The check guards the
    // test itself: with a shorter path the rest would pass without any support for long paths.
    ASSERT_GT(deep.folder.size(), 300u);
    platform::createFolders(deep.folder);
    EXPECT_TRUE(folderExists(deep.folder));
    EXPECT_FALSE(fileExists(deep.folder));

    const std::string page = deep.folder + "\\Side.htm";
    platform::StagedFile file(page);
    // The four steps build on one another and return 0 on success, so the test stops at the first
    // that fails. Only after replaceTarget() is the page looked for under its own name.
    ASSERT_EQ(file.create(), 0);
    ASSERT_EQ(file.write("page"), 0);
    ASSERT_EQ(file.finish(), 0);
    ASSERT_EQ(file.replaceTarget(), 0);
    EXPECT_TRUE(fileExists(page));
    EXPECT_FALSE(folderExists(page));
    // The reader gets the prefixed form as well, since a plain path of this length can be refused
    // by the standard library.
    EXPECT_EQ(test::readFile(fs::path(platform::systemPath(page))), "page");
}

TEST(LongPaths, systemPathIsAbsoluteWithTheLongPrefix) {
    // Behind the prefix Windows no longer resolves ".." or turns "/" into a backslash, so both
    // must be done before the prefix is added.
    EXPECT_EQ(platform::systemPath("C:\\a\\..\\b/c.db"), L"\\\\?\\C:\\b\\c.db");
    // For a share, "UNC\" takes the place of the two leading backslashes.
    EXPECT_EQ(platform::systemPath("\\\\server\\share\\x"), L"\\\\?\\UNC\\server\\share\\x");
    // The length of 6 keeps the null inside the string: C, colon, backslash, a, null, b. The
    // result is empty because a Windows call would stop at the null and reach "C:\a" instead.
    EXPECT_EQ(platform::systemPath(std::string("C:\\a\0b", 6)), L"");
    EXPECT_EQ(platform::absolutePath("C:\\a\\..\\b/c.db"), "C:\\b\\c.db");
}

TEST(FileTests, folderNamedLikeTheStoreIsNoFile) {
    test::TempFolder temp;
    const std::string store = temp / "PalvoKVX.db";
    platform::createFolders(store);
    EXPECT_FALSE(fileExists(store));
    EXPECT_TRUE(folderExists(store));
    EXPECT_FALSE(fileExists(temp / "missing.db"));
}

TEST(FileTests, fileHeldWithoutSharingStillExists) {
    test::TempFolder temp;
    const std::string store = temp / "PalvoKVX.db";
    test::writeFile(test::pathOf(store), "store");
    // Share mode 0 makes another open for reading fail while this handle lives, so an existence
    // check that opened the file would call it missing. The handle is closed before the temporary
    // folder goes out of scope, as Windows does not delete a file held this way.
    const HANDLE held = ::CreateFileW(platform::systemPath(store).c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fileExists(store));
    ::CloseHandle(held);
}

// Sets an environment variable for one test and puts the old value back.
class Variable {
public:
    Variable(const wchar_t* name, const wchar_t* value) : name_(name) {
        // Windows limits a variable to 32,767 characters, so this buffer holds a value of any
        // length.
        wchar_t old[32768];
        const DWORD length = ::GetEnvironmentVariableW(name, old, 32768);
        if (length > 0 && length < 32768)
            old_ = std::wstring(old, length);
        else
            unset_ = true;
        ::SetEnvironmentVariableW(name, value);
    }
    // A null value deletes the variable, which is not the same as setting it to an empty text.
    ~Variable() { ::SetEnvironmentVariableW(name_, unset_ ? nullptr : old_.c_str()); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const wchar_t* name_;
    std::wstring old_;
    bool unset_ = false;
};

TEST(Environment, wholeValueOfAnyLengthInUtf8) {
    // More than 5000 characters, so a reader with a buffer of MAX_PATH size would cut the value or
    // fail.
    const std::wstring longValue = L"C:\\" + std::wstring(5000, L'x') + L"\\\u00C6r\u00F8";
    const Variable appData(L"APPDATA", longValue.c_str());
    const Variable homeDrive(L"HOMEDRIVE", nullptr);
    const Variable homePath(L"HOMEPATH", L"\\Users\\\u00C5se");
    EXPECT_EQ(platform::appDataFolder(), platform::narrowed(longValue));
    EXPECT_EQ(platform::homePathFolder(), "\\Users\\\xC3\x85se");
}

TEST(Environment, unsetVariableIsEmpty) {
    const Variable appData(L"APPDATA", nullptr);
    // The drive is set on purpose: without HOMEPATH the result must be empty, not a bare "D:".
    const Variable homeDrive(L"HOMEDRIVE", L"D:");
    const Variable homePath(L"HOMEPATH", nullptr);
    EXPECT_EQ(platform::appDataFolder(), "");
    EXPECT_EQ(platform::homePathFolder(), "");
}

struct HomeCase {
    const char* name;
    const wchar_t* homeDrive; // nullptr: unset
    const wchar_t* homePath;
    std::string expected;
};

class HomeFolder : public ::testing::TestWithParam<HomeCase> {};

// The home folder is found on HOMEDRIVE, so links to the store's attachments carry the drive
// (the command makes its store path absolute on that drive too).
TEST_P(HomeFolder, carriesTheDriveOfHomeDrive) {
    const Variable homeDrive(L"HOMEDRIVE", GetParam().homeDrive);
    const Variable homePath(L"HOMEPATH", GetParam().homePath);
    EXPECT_EQ(platform::homePathFolder(), GetParam().expected);
}

// The drive is put only before a path that starts at a root without naming one. "E:\Kari" and the
// share already say where they are, and "D:" in front would make them invalid.
INSTANTIATE_TEST_SUITE_P(
    Variables, HomeFolder,
    ::testing::Values(HomeCase{"pathWithoutDrive", L"D:", L"\\Users\\\u00C5se",
                               "D:\\Users\\\xC3\x85se"},
                      HomeCase{"noHomeDrive", nullptr, L"\\Users\\Kari", "\\Users\\Kari"},
                      HomeCase{"pathWithDrive", L"D:", L"E:\\Kari", "E:\\Kari"},
                      HomeCase{"share", L"H:", L"\\\\server\\kari", "\\\\server\\kari"}),
    test::caseName);

// Where the window and palvo-export look for the store: the client's folder under APPDATA
// when the store is there, else the same folder under HOMEPATH.
TEST(StoreLocation, appDataFolderFirstThenHomePath) {
    test::TempFolder appData;
    const std::string inAppData = appData / "Dalmund\\Palvo KVX";
    // The widened text is a temporary that lives until the end of this statement, which is enough
    // because Variable hands the value to Windows in its constructor.
    const Variable appDataVariable(L"APPDATA",
                                   platform::widened(test::utf8(appData.path())).c_str());
    const Variable homeDrive(L"HOMEDRIVE", L"D:");
    const Variable homePath(L"HOMEPATH", L"\\Users\\\u00C5se");

    // The APPDATA folder exists but holds no store yet, so the answer falls back to HOMEPATH,
    // though nothing was created there either.
    EXPECT_EQ(clientStoreLocation().dbPath, "D:\\Users\\\xC3\x85se\\Dalmund\\Palvo KVX");
    EXPECT_FALSE(clientStoreLocation().inAppData);

    platform::createFolders(inAppData);
    test::writeFile(test::pathOf(storeFileIn(inAppData)), "store");
    EXPECT_EQ(storeFileIn(inAppData),
              test::utf8(appData.path()) + "\\Dalmund\\Palvo KVX\\PalvoKVX.db");
    // The same call now gives the other folder, so the location has to be looked up anew and not
    // remembered from the first call.
    EXPECT_EQ(clientStoreLocation().dbPath, inAppData);
    EXPECT_TRUE(clientStoreLocation().inAppData);
}

TEST(Utf16, malformedUtf8BecomesReplacementCharacter) {
    // The literal is split because a hex escape swallows following hex digits, and "b" is one. FF
    // cannot occur in UTF-8; it alone is replaced and the letters around it stay.
    EXPECT_EQ(platform::widened("a\xFF"
                                "b"),
              L"a\uFFFDb");
    // The last four bytes are one character above U+FFFF, a surrogate pair in UTF-16, which the
    // way back must join into one character again.
    EXPECT_EQ(platform::narrowed(platform::widened("\xC3\x86r\xC3\xB8 \xF0\x9F\x98\x80")),
              "\xC3\x86r\xC3\xB8 \xF0\x9F\x98\x80");
}

// The user's formats as they stand, put back after the test (in the test's own Wine prefix
// or user profile).
class UserFormat {
public:
    // SetLocaleInfoW changes the setting of the user, not just of this process, so the old text
    // has to be read before the new one is set.
    UserFormat(LCTYPE item, const wchar_t* value) : item_(item) {
        wchar_t old[128];
        if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, item, old, 128) > 0)
            old_ = old;
        ::SetLocaleInfoW(LOCALE_USER_DEFAULT, item, value);
    }
    ~UserFormat() {
        ::SetLocaleInfoW(LOCALE_USER_DEFAULT, item_, old_.c_str());
        // Without this the platform code would go on using the test's format. With two guards each
        // destructor reloads, so after the last one both old formats are in use.
        platform::reloadRegionalFormats();
    }

private:
    LCTYPE item_;
    std::wstring old_;
};

TEST(RegionalFormats, followTheUsersSettingsOnceReadAgain) {
    std::tm time{};
    // tm counts years from 1900 and months from 0, so this is Friday 1 March 2024, 14:05:09.
    time.tm_year = 124;
    time.tm_mon = 2;
    time.tm_mday = 1;
    time.tm_wday = 5;
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    // Makes "before" come from the settings as they stand now, whatever was read earlier.
    platform::reloadRegionalFormats();
    const std::string before = platform::shortDate(time);
    {
        const UserFormat date(LOCALE_SSHORTDATE, L"yyyy|MM|dd");
        const UserFormat clock(LOCALE_STIMEFORMAT, L"HH.mm.ss");
        EXPECT_EQ(platform::shortDate(time), before) << "read at start, not at every date";
        platform::reloadRegionalFormats();
        EXPECT_EQ(platform::shortDate(time), "2024|03|01");
        EXPECT_EQ(platform::longTime(time), "14.05.09");
    }
    // No reload is needed here, since the guards did it when their block ended.
    EXPECT_EQ(platform::shortDate(time), before);
}

// Takes year and month as a calendar shows them. The weekday, 0 for Sunday, is not worked out from
// the date, so the caller must give the right one. The clock is fixed at 14:05:09, and tm_yday
// stays 0.
std::tm dayAndTime(int year, int month, int day, int weekday) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_wday = weekday;
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    return time;
}

// The program's own reading of a date picture, where the system can be asked too: from 1601 on.
// (A lone "y" is left out: Wine writes it with a leading zero, Windows without.)
TEST(DatePicture, readsThePictureAsTheSystemDoes) {
    // The quoted pictures test the hard part: text in single quotes is copied as it is, and a
    // doubled quote inside it stands for one. The system's own answer is the expected value, so no
    // results are written down.
    const wchar_t* const pictures[] = {
        L"dd.MM.yyyy",        L"d/M/yy",        L"yyyy-MM-dd",
        L"dddd d. MMMM yyyy", L"ddd dd MMM yy", L"'den' d'.' M 'dd' yyyy",
        L"yy''MM''dd",        L"'it''s' d",     L"g yyyy"};
    // 1601 is the first year the system accepts, 1609 needs the leading zero in "yy", and 9999 is
    // the last year of four digits.
    const std::tm days[] = {dayAndTime(1601, 1, 1, 1), dayAndTime(1609, 7, 4, 6),
                            dayAndTime(9999, 12, 31, 5)};
    for (const wchar_t* picture : pictures) {
        for (const std::tm& day : days) {
            SYSTEMTIME system{};
            system.wYear = static_cast<WORD>(day.tm_year + 1900);
            system.wMonth = static_cast<WORD>(day.tm_mon + 1);
            system.wDay = static_cast<WORD>(day.tm_mday);
            system.wDayOfWeek = static_cast<WORD>(day.tm_wday);
            wchar_t text[128];
            // The flags must be 0 when a picture is passed. A result of 0 means failure; otherwise
            // the length counts the closing null.
            const int length = ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &system, picture,
                                                 text, 128, nullptr);
            ASSERT_GT(length, 0);
            EXPECT_EQ(platform::appliedDatePicture(picture, day), platform::narrowed(text))
                << platform::narrowed(picture) << " in " << system.wYear;
        }
    }
}

TEST(DatePicture, loneYearLetterIsTheYearOfTheCenturyWithoutLeadingZero) {
    // Both years lie before 1601, so the expected texts are written out: 1599 leaves 99 after the
    // century, and year 1 is padded to the width of each picture.
    EXPECT_EQ(platform::appliedDatePicture(L"y|yy|yyyy", dayAndTime(1, 1, 1, 1)), "1|01|0001");
    EXPECT_EQ(platform::appliedDatePicture(L"y|yy|yyyy", dayAndTime(1599, 1, 1, 5)), "99|99|1599");
}

struct EarlyDay {
    const char* name;
    std::tm time;
    std::string date, clock;
};

class DayBeforeTheSystemsCalendar : public ::testing::TestWithParam<EarlyDay> {};

// The system writes nothing before 1601; the program writes the user's formats itself.
TEST_P(DayBeforeTheSystemsCalendar, isWrittenInTheUsersFormats) {
    // The quoted "yy" must come out as letters and the bare one as digits, so 1600 ends in "yy
    // 00".
    const UserFormat date(LOCALE_SSHORTDATE, L"ddd dd.MM.yyyy 'yy' yy");
    // For 14:05:09 "h" gives 2, "tt" gives PM and "HH" gives 14.
    const UserFormat clock(LOCALE_STIMEFORMAT, L"h:mm:ss tt (HH)");
    platform::reloadRegionalFormats();
    EXPECT_EQ(platform::shortDate(GetParam().time), GetParam().date);
    EXPECT_EQ(platform::longTime(GetParam().time), GetParam().clock);
}

// The last day of 1600 and the first of 1601 lie on either side of the system's limit and must
// look alike. The day names and PM hold for a user locale in English.
INSTANTIATE_TEST_SUITE_P(Days, DayBeforeTheSystemsCalendar,
                         ::testing::Values(EarlyDay{"yearOne", dayAndTime(1, 1, 1, 1),
                                                    "Mon 01.01.0001 yy 01", "2:05:09 PM (14)"},
                                           EarlyDay{"lastDayOf1600", dayAndTime(1600, 12, 31, 0),
                                                    "Sun 31.12.1600 yy 00", "2:05:09 PM (14)"},
                                           EarlyDay{"firstDayOf1601", dayAndTime(1601, 1, 1, 1),
                                                    "Mon 01.01.1601 yy 01", "2:05:09 PM (14)"},
                                           EarlyDay{"lastDayOf9999", dayAndTime(9999, 12, 31, 5),
                                                    "Fri 31.12.9999 yy 99", "2:05:09 PM (14)"}),
                         test::caseName);

} // namespace
} // namespace palvo
