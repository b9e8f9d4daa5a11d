// The native main window at work: a click on Export writes the demo store's pages and shows the
// counts, links to a store found under HOMEPATH carry its drive, an error reaches the message
// box and leaves the window usable, a close request waits for the run, and the built program starts
// with its window and ends when it closes.
#include "form/FormTexts.h"
#include "platform/Environment.h"
#include "platform/Utf16.h"
#include "tests/fixtures/Href.h"
#include "tests/win32window/WindowTestSupport.h"
#include "win32window/ControlIds.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

namespace palvo::test {
namespace {

namespace fs = std::filesystem;

std::size_t pagesIn(const fs::path& folder) {
    std::size_t pages = 0;
    if (fs::is_directory(folder))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            pages += entry.path().extension() == ".htm";
    return pages;
}

TEST_F(DemoWindowTest, exportWritesOnePagePerConversationAndShowsTheCounts) {
    click(window_, win32::idButton_Export);
    EXPECT_EQ(pagesIn(documents_.path() / "Palvo-eksport"), 4u);
    EXPECT_TRUE(fs::exists(documents_.path() / "Palvo-eksport" /
                           pathOf("Kari Nordmann (+4791234567) Nordmann Regnskap AS.htm")));
    EXPECT_EQ(panelText(window_, 0), "Samtaler: 4");
    EXPECT_EQ(panelText(window_, 1), "Meldinger: 12");
    EXPECT_EQ(panelText(window_, 2), "Filer: 4");
    EXPECT_EQ(panelText(window_, 3), "Filer på server: 1");
    for (const int id : {win32::idButton_FindDB, win32::idButton_FindOutput, win32::idButton_Export,
                         win32::idButton_Close})
        EXPECT_TRUE(IsWindowEnabled(control(window_, id))) << id;
}

TEST_F(DemoWindowTest, closeRequestDuringTheRunClosesTheWindowOnceTheRunHasEnded) {
    // Served from inside the run's event processing, which must not destroy the window.
    PostMessageW(window_, WM_CLOSE, 0, 0);
    click(window_, win32::idButton_Export);
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_EQ(form_->handle(), nullptr);
    EXPECT_EQ(pagesIn(documents_.path() / "Palvo-eksport"), 4u);
}

TEST_F(DemoWindowTest, closeButtonDestroysTheIdleWindowAndIdOkPressesNoButton) {
    SendMessageW(window_, WM_COMMAND, IDOK, 0); // the dialog manager's Enter outside a button
    EXPECT_EQ(pagesIn(documents_.path() / "Palvo-eksport"), 0u);
    click(window_, win32::idButton_Close);
    EXPECT_FALSE(IsWindow(window_));
}

// Sets an environment variable for one test and puts the old value back.
class Variable {
public:
    Variable(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t old[32768];
        const DWORD length = GetEnvironmentVariableW(name, old, 32768);
        if (length > 0 && length < 32768)
            old_ = std::wstring(old, length);
        else
            unset_ = true;
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~Variable() { SetEnvironmentVariableW(name_, unset_ ? nullptr : old_.c_str()); }

private:
    const wchar_t* name_;
    std::wstring old_;
    bool unset_ = false;
};

// Each attachment link of the pages up to the Downloaded folder, once.
std::set<std::string> linkedStoreFolders(const fs::path& pages) {
    std::set<std::string> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(pages)) {
        const std::string page = readFile(entry.path());
        const std::string link = "<li><a href=\"file:";
        for (std::size_t at = page.find(link); at != std::string::npos;
             at = page.find(link, at + 1)) {
            const std::size_t end = page.find("\\Downloaded\\", at);
            folders.insert(page.substr(at, end - at));
        }
    }
    return folders;
}

// The store found under HOMEPATH lies on HOMEDRIVE, and so its links say, as the command's do;
// the store's name field stays empty, as for every store found there.
TEST(HomePathWindowTest, linksToTheStoreFoundUnderHomePathCarryTheDrive) {
    const std::wstring demo = platform::widened(demoAppData());
    ASSERT_EQ(demo[1], L':');
    const Variable homeDrive(L"HOMEDRIVE", demo.substr(0, 2));
    const Variable homePath(L"HOMEPATH", demo.substr(2));
    const win32::OleSession ole;
    TempFolder documents;
    FormServices services = servicesFor(demoAppData(), utf8(documents.path()));
    services.appDataFolder = [] { return std::string(); };
    services.homePathFolder = platform::homePathFolder;
    win32::TForm1 form(services, false);
    form.show(SW_SHOWNORMAL);
    ASSERT_TRUE(IsWindowEnabled(control(form.handle(), win32::idButton_Export)));

    click(form.handle(), win32::idButton_Export);

    EXPECT_EQ(windowText(control(form.handle(), win32::idEditDBname)), "");
    EXPECT_EQ(linkedStoreFolders(documents.path() / "Palvo-eksport"),
              std::set<std::string>{"<li><a href=\"file:" + withBlanksEncoded(demoAppData()) +
                                    "\\Dalmund\\Palvo%20KVX"});
}

TEST(ErrorReportWindowTest, storeThatIsNoDatabaseIsReportedInAMessageBoxAndTheWindowGoesOn) {
    const win32::OleSession ole;
    TempFolder appData;
    TempFolder documents;
    const fs::path storeFolder = appData.path() / "Dalmund" / "Palvo KVX";
    fs::create_directories(storeFolder);
    writeFile(storeFolder / "PalvoKVX.db", std::string(4096, 'x'));
    win32::TForm1 form(servicesFor(utf8(appData.path()), utf8(documents.path())), false);
    form.show(SW_SHOWNORMAL);

    std::string shown;
    DialogAnswerer answerer(titled(formtext::applicationTitle), [&shown](HWND box) {
        shown = staticTexts(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    click(form.handle(), win32::idButton_Export);
    ASSERT_TRUE(answerer.answered());
    EXPECT_EQ(shown, "Exception raised with messagefile is not a database.");
    ASSERT_TRUE(IsWindow(form.handle()));
    EXPECT_TRUE(IsWindowEnabled(form.handle()));
    EXPECT_TRUE(IsWindowEnabled(control(form.handle(), win32::idButton_Close)));
    EXPECT_EQ(panelText(form.handle(), 3), "Filer på server: 0");
}

// Checked, the box makes Export write the archive, not the classic pages, and offer its
// overview; every link of the archive is ASCII and names one of its files, names beyond the
// system's code page included.
TEST(ArchiveWindowTest, checkedBoxMakesExportWriteTheArchiveAndOfferItsOverview) {
    const win32::OleSession ole;
    TempFolder appData;
    TempFolder documents;
    const fs::path storeFolder = appData.path() / "Dalmund" / "Palvo KVX";
    fs::create_directories(storeFolder);
    const std::string picture = "Zdj\xC4\x99"
                                "cie \xC5\x9Blub \xF0\x9F\x98\x80.png";
    FixtureStore(storeFolder / "PalvoKVX.db")
        .run("INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, "
             "ContactOrganization) VALUES ('+4790000001', '\xC5\x81ukasz', 'Nowak');"
             "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
             "FileName, ServerId) VALUES ('+4790000001', 1709283600000, 0, 'Cze\xC5\x9B\xC4\x87', "
             "NULL, NULL), ('+4790000001', 1709283660000, 1, 'f', '" +
             picture + "', 's1');");
    writeFile(storeFolder / "Downloaded" / "s1" / pathOf(picture), "png");
    win32::TForm1 form(servicesFor(utf8(appData.path()), utf8(documents.path())), false);
    form.show(SW_SHOWNORMAL);

    SendMessageW(control(form.handle(), win32::idCheckBox_Archive), BM_SETCHECK, BST_CHECKED, 0);
    click(form.handle(), win32::idCheckBox_Archive);
    std::string asked;
    DialogAnswerer answerer(titled(windowText(form.handle())), [&asked](HWND box) {
        asked = staticTexts(box);
        PostMessageW(box, WM_COMMAND, IDNO, 0);
    });
    click(form.handle(), win32::idButton_Export);
    ASSERT_TRUE(answerer.answered());

    const fs::path archive = documents.path() / "Palvo-arkiv";
    EXPECT_EQ(asked, std::string(formtext::archiveMadeBefore) + utf8(archive) + ". " +
                         formtext::archiveAdded + "2. " + formtext::archiveKept + "0" +
                         formtext::archiveMadeAfter);
    EXPECT_FALSE(fs::exists(documents.path() / "Palvo-eksport"));
    EXPECT_EQ(readFile(archive / "vedlegg" / "s1" / pathOf(picture)), "png");
    static const std::regex reference("(?:href|src)=\"([^\"#]+)");
    std::size_t links = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(archive)) {
        if (entry.path().extension() != ".htm")
            continue;
        const std::string page = readFile(entry.path());
        for (std::sregex_iterator at(page.begin(), page.end(), reference), end; at != end; ++at) {
            const std::string href = (*at)[1];
            ++links;
            EXPECT_TRUE(std::all_of(href.begin(), href.end(), [](char c) {
                return c > ' ' && c < 0x7F;
            })) << href;
            EXPECT_TRUE(fs::exists(entry.path().parent_path() / pathOf(percentDecoded(href))))
                << utf8(entry.path()) << ": " << href;
        }
    }
    EXPECT_GE(links, 20u);
}

// The built program, started as Windows starts it, with arguments that it must ignore.
TEST(ProgramStartTest, programShowsItsWindowAndEndsWhenTheWindowCloses) {
    const Process program(PALVO_WINDOW_PROGRAM, "-platform offscreen /x");

    // Wine takes a moment to bring a new process's window up: wait for it, not for a time.
    const std::wstring caption = L"PalvoKVX for Windows eksport 1.0.0 (20)";
    HWND window = nullptr;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!window && std::chrono::steady_clock::now() < giveUp) {
        const HWND found = FindWindowW(L"TForm1", caption.c_str());
        DWORD owner = 0;
        if (found && GetWindowThreadProcessId(found, &owner) && owner == program.id() &&
            IsWindowVisible(found))
            window = found;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(window);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.exitCode(60000), 0u);
}

} // namespace
} // namespace palvo::test
