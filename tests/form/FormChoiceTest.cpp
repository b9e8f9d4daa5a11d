// The form logic at the window's start and at the two "Finn" buttons: where it looks for the
// store and the output folder, what it asks the dialogs and what it shows afterwards.
#include "tests/fixtures/CaseName.h"
#include "tests/form/FakeFormView.h"

#include <gtest/gtest.h>

namespace palvo::test {
namespace {

// What stands on the disk before the form starts. The two Folder values make a directory with the
// store's own file name, which a test for mere existence would mistake for the store.
enum class Place {
    None,
    AppData,
    HomePath,
    FolderInAppData,
    FolderInAppDataStoreInHomePath,
    AppDataUnsetStoreInHomePath
};

// One start and what it must lead to. found covers both the Export button and the status text;
// nameShown and dbPathUnderAppData are kept apart from it because a store under the home path is
// found while the name box stays empty.
struct StartCase {
    const char* name;
    Place place;
    bool versionKnown;
    bool documentsKnown;
    bool found;
    bool nameShown;
    bool dbPathUnderAppData;
};

// Everything is set up in FormUser before start(), since the form does its looking there; the
// checks then read the form's fields and the fake window's last state.
class FormCreate : public ::testing::TestWithParam<StartCase> {};

TEST_P(FormCreate, findsTheStoreAndTheOutputFolder) {
    const StartCase& c = GetParam();
    FormUser user;
    const std::string homeStore = joined({user.homeClientFolder(), "PalvoKVX.db"});
    switch (c.place) {
    case Place::None:
        break;
    case Place::AppData:
        placeFile(user.appDataStore());
        break;
    case Place::HomePath:
        placeFile(homeStore);
        break;
    case Place::FolderInAppData:
        // create_directories makes the last part of the path a directory too, so the store's name
        // exists but is no file.
        std::filesystem::create_directories(user.appDataStore());
        break;
    case Place::FolderInAppDataStoreInHomePath:
        std::filesystem::create_directories(user.appDataStore());
        placeFile(homeStore);
        break;
    case Place::AppDataUnsetStoreInHomePath:
        // With the application-data folder unset only the home path is left to look in, so dbPath
        // must come out as the home client folder.
        user.appDataFolder.clear();
        placeFile(homeStore);
        break;
    }
    // Both values have to be cleared before start(). Without a version the caption is expected to
    // stop after "eksport " with its trailing space; without a documents folder the output path
    // and its box are both empty.
    if (!c.versionKnown)
        user.version.clear();
    if (!c.documentsKnown)
        user.documentsFolder.clear();

    const MainFormLogic& form = user.start();
    const FakeFormView& view = user.view;

    EXPECT_EQ(view.caption, c.versionKnown ? "PalvoKVX for Windows eksport 1.0.0 (20)"
                                           : "PalvoKVX for Windows eksport ");
    // Without a trailing separator, unlike a folder chosen later.
    EXPECT_EQ(form.dbPath,
              c.dbPathUnderAppData ? user.appDataClientFolder() : user.homeClientFolder());
    // The box shows a path only for a store under application data. For storeOnlyUnderHomePath it
    // is empty although Export is enabled, so an empty box does not mean that no store was found.
    EXPECT_EQ(view.edit(FormEdit::EditDBname), c.nameShown ? user.appDataStore() : "");
    const std::string output = c.documentsKnown ? user.documents() : "";
    EXPECT_EQ(form.outputPath, output);
    EXPECT_EQ(view.edit(FormEdit::EditOutput), output);
    EXPECT_EQ(view.isEnabled(FormButton::Button_Export), c.found);
    // Only the store's panel is written; the others keep their design texts.
    const std::array<std::string, 4> panels{"Samtaler", "Meldinger", "Filer",
                                            c.found ? "Klar" : "Finn database fil"};
    EXPECT_EQ(view.panels, panels);
    EXPECT_EQ(form.counters.countConv + form.counters.countMsg + form.counters.countFiles +
                  form.counters.countFilesServer,
              0);
}

// The flags follow the field order: version known, documents known, found, name shown, dbPath
// under application data. storeNowhere has the last one false: when nothing is found, dbPath still
// falls back to the home client folder.
INSTANTIATE_TEST_SUITE_P(
    Places, FormCreate,
    ::testing::Values(
        StartCase{"storeUnderAppData", Place::AppData, true, true, true, true, true},
        StartCase{"storeOnlyUnderHomePath", Place::HomePath, true, true, true, false, false},
        StartCase{"storeNowhere", Place::None, true, true, false, false, false},
        StartCase{"folderOfTheStoresName", Place::FolderInAppData, true, true, false, false, false},
        StartCase{"folderOfTheStoresNameStoreUnderHomePath", Place::FolderInAppDataStoreInHomePath,
                  true, true, true, false, false},
        StartCase{"appDataUnset", Place::AppDataUnsetStoreInHomePath, true, true, true, false,
                  false},
        StartCase{"noVersionNoDocuments", Place::AppData, false, false, true, true, true}),
    palvo::test::caseName);

// What the name box holds after the click: the path the dialog gave, the text typed before it, or
// nothing.
enum class NameShown { Answer, Kept, Empty };

struct StoreChoiceCase {
    const char* name;
    bool storeAtStart;
    bool removeStoreFirst;
    bool storeInChosenFolder;
    const char* answer; // a file name in the chosen folder; nullptr: Cancel
    bool found;
    NameShown nameShown;
};

class StoreFileChoice : public ::testing::TestWithParam<StoreChoiceCase> {};

// Traced for anotherFileBesideTheStore: the dialog gives chosen/notes.db, dbPath becomes the
// chosen folder, PalvoKVX.db lies there, so Export is on and the box shows the path of notes.db.
// In aFileWhereThereIsNoStore the folder is taken all the same, but Export goes off and the box is
// emptied.
TEST_P(StoreFileChoice, takesTheFolderOfTheChosenFile) {
    const StoreChoiceCase& c = GetParam();
    FormUser user;
    if (c.storeAtStart)
        placeFile(user.appDataStore());
    const std::string chosen = user.folder("chosen");
    // Present in every case, while typed.db is never created: that answer stands for a name typed
    // into the dialog without a file behind it.
    placeFile(joined({chosen, "notes.db"}));
    if (c.storeInChosenFolder)
        placeFile(joined({chosen, "PalvoKVX.db"}));
    MainFormLogic& form = user.start();
    FakeFormView& view = user.view;
    // Removed only after start() has found it, so a cancelled dialog must still look at the disk
    // again and turn Export off.
    if (c.removeStoreFirst)
        std::filesystem::remove(user.appDataStore());

    // A run's counts are on the bar and something was typed into the box.
    form.counters = {1, 2, 3, 4};
    // Different counts tell the panels apart. The click must leave the first three as they are and
    // write the store's state over the fourth.
    form.UpdateStatusbar();
    view.setEditText(FormEdit::EditDBname, "typed by hand");
    // Copied before the click, which may change dbPath; the dialog must open in the old folder.
    const std::string startFolder = form.dbPath;
    const std::string answerPath = c.answer ? joined({chosen, c.answer}) : "";
    // An empty optional is Cancel. Only one answer is queued, and the second click below counts as
    // cancelled.
    view.storeAnswers.push_back(c.answer ? std::optional<std::string>(answerPath) : std::nullopt);
    form.Button_FindDBClick();

    ASSERT_EQ(view.storeRequests.size(), 1u);
    const FileOpenSettings& asked = view.storeRequests.front();
    EXPECT_EQ(asked.initialFolder, startFolder);
    EXPECT_EQ(asked.fileName, "PalvoKVX.db");
    EXPECT_EQ(asked.title, "Velg annen PalvoKVX database fil");
    EXPECT_EQ(asked.filterDescription, "PalvoKVX database fil (*.db)");
    EXPECT_EQ(asked.filterPattern, "*.DB");

    // After a choice the folder keeps its trailing separator.
    const std::string expectedFolder = c.answer ? chosen + platform::pathSeparator : startFolder;
    const std::string expectedName = c.nameShown == NameShown::Answer ? answerPath
                                     : c.nameShown == NameShown::Kept ? "typed by hand"
                                                                      : "";
    // Run after both clicks, so the second, cancelled one is held to the same folder, name, button
    // and panels as the first.
    const auto expectOutcome = [&] {
        EXPECT_EQ(form.dbPath, expectedFolder);
        EXPECT_EQ(view.edit(FormEdit::EditDBname), expectedName);
        EXPECT_EQ(view.isEnabled(FormButton::Button_Export), c.found);
        const std::array<std::string, 4> panels{"Samtaler: 1", "Meldinger: 2", "Filer: 3",
                                                c.found ? "Klar" : "Finn database fil"};
        EXPECT_EQ(view.panels, panels);
    };
    expectOutcome();

    // The next dialog starts in the folder taken; cancelling it changes nothing more.
    form.Button_FindDBClick();
    ASSERT_EQ(view.storeRequests.size(), 2u);
    EXPECT_EQ(view.storeRequests.back().initialFolder, expectedFolder);
    expectOutcome();
    // Choosing a store must not move the output folder.
    EXPECT_EQ(form.outputPath, user.documents());
}

// The three cancel cases differ only in the store at the start folder: still there keeps the typed
// text, never there or gone since empties the box.
INSTANTIATE_TEST_SUITE_P(
    Answers, StoreFileChoice,
    ::testing::Values(StoreChoiceCase{"theStoreFile", false, false, true, "PalvoKVX.db", true,
                                      NameShown::Answer},
                      StoreChoiceCase{"anotherFileBesideTheStore", false, false, true, "notes.db",
                                      true, NameShown::Answer},
                      StoreChoiceCase{"aFileWhereThereIsNoStore", true, false, false, "notes.db",
                                      false, NameShown::Empty},
                      StoreChoiceCase{"aTypedNameBesideTheStore", false, false, true, "typed.db",
                                      true, NameShown::Answer},
                      StoreChoiceCase{"cancelWithTheStorePresent", true, false, false, nullptr,
                                      true, NameShown::Kept},
                      StoreChoiceCase{"cancelWithoutStore", false, false, false, nullptr, false,
                                      NameShown::Empty},
                      StoreChoiceCase{"cancelAfterTheStoreWentAway", true, true, false, nullptr,
                                      false, NameShown::Empty}),
    palvo::test::caseName);

enum class FolderAnswer { Cancel, ExistingFolder, MissingPath, File };
// Documents means the user's documents folder, or an empty path when that is unknown.
enum class OutputTaken { Previous, Chosen, Documents };

struct FolderChoiceCase {
    const char* name;
    FolderAnswer answer;
    bool documentsKnown;
    OutputTaken taken;
};

class OutputFolderChoice : public ::testing::TestWithParam<FolderChoiceCase> {};

// The answer is checked on the disk: only an existing directory is taken, and anything else but
// Cancel falls back to the documents folder.
TEST_P(OutputFolderChoice, takesAnExistingFolderElseTheDocumentsFolder) {
    const FolderChoiceCase& c = GetParam();
    FormUser user;
    placeFile(user.appDataStore());
    const std::string previous = user.folder("previous output");
    const std::string chosenFolder = user.folder("chosen output");
    const std::string aFile = joined({chosenFolder, "page.htm"});
    // The file has to exist, so that the File case fails for being no folder and not for being
    // absent.
    placeFile(aFile);
    MainFormLogic& form = user.start();
    FakeFormView& view = user.view;
    // Cleared after start(), so the fallback must ask for the folder at the click; a path
    // remembered from the start would not give the expected empty one.
    if (!c.documentsKnown)
        user.documentsFolder.clear();
    // The field and the box are made to differ: the dialog must start from outputPath, and even
    // Cancel must put that path back in the box over the typed text.
    form.outputPath = previous;
    view.setEditText(FormEdit::EditOutput, "typed by hand");
    // A copy, taken after the set-up, so that only writes made by the click can make the logs
    // differ.
    const std::vector<std::string> logBefore = view.log;

    switch (c.answer) {
    case FolderAnswer::Cancel:
        view.folderAnswers.push_back(std::nullopt);
        break;
    case FolderAnswer::ExistingFolder:
        view.folderAnswers.push_back(chosenFolder);
        break;
    case FolderAnswer::MissingPath:
        view.folderAnswers.push_back(joined({chosenFolder, "gone"}));
        break;
    case FolderAnswer::File:
        view.folderAnswers.push_back(aFile);
        break;
    }
    form.Button_FindOutputClick();

    ASSERT_EQ(view.folderRequests.size(), 1u);
    EXPECT_EQ(view.folderRequests.front().text, "Select a Directory");
    EXPECT_EQ(view.folderRequests.front().startFolder, previous);
    // documentsKnown matters in the last branch alone; a cancelled or valid choice never needs the
    // documents folder.
    const std::string expected = c.taken == OutputTaken::Previous ? previous
                                 : c.taken == OutputTaken::Chosen ? chosenFolder
                                 : c.documentsKnown               ? user.documents()
                                                                  : "";
    EXPECT_EQ(form.outputPath, expected);
    EXPECT_EQ(view.edit(FormEdit::EditOutput), expected);
    // The output folder has no say in the buttons or the status bar.
    EXPECT_EQ(view.log, logBefore);
    // On since the start, because the store was placed before it.
    EXPECT_TRUE(view.isEnabled(FormButton::Button_Export));
}

// aMissingPathWithoutDocumentsFolder is the one case that ends with an empty output path: the
// answer is refused and there is no folder to fall back on.
INSTANTIATE_TEST_SUITE_P(
    Answers, OutputFolderChoice,
    ::testing::Values(FolderChoiceCase{"cancel", FolderAnswer::Cancel, true, OutputTaken::Previous},
                      FolderChoiceCase{"anExistingFolder", FolderAnswer::ExistingFolder, true,
                                       OutputTaken::Chosen},
                      FolderChoiceCase{"aPathThatDoesNotExist", FolderAnswer::MissingPath, true,
                                       OutputTaken::Documents},
                      FolderChoiceCase{"aFileNotAFolder", FolderAnswer::File, true,
                                       OutputTaken::Documents},
                      FolderChoiceCase{"aMissingPathWithoutDocumentsFolder",
                                       FolderAnswer::MissingPath, false, OutputTaken::Documents}),
    palvo::test::caseName);

} // namespace
} // namespace palvo::test
