// The archive check box as the form logic drives it: the choice read at the start and kept at
// every click, and an Export that makes the archive instead of the classic pages and offers its
// overview.
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/FixedClock.h"
#include "tests/form/FakeFormView.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace palvo::test {
namespace {

// Kari has a text and an attachment still on the server; Ola has one text.
const char* const storeRows = R"sql(
INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, ContactLastName,
                                  ContactOrganization)
VALUES ('4790000001', 'Kari', 'Nordmann', 'Dalmund'),
       ('4790000002', 'Ola', 'Hansen', 'Fjord');
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload,
                             AttachmentGroup, FileName, ServerId)
VALUES ('4790000001', 1600000000000, 0, 'Hei', NULL, NULL, NULL),
       ('4790000001', 1600000120000, 1, 'bilde', 'g1', 'a.jpg', 's1'),
       ('4790000002', 1600000240000, 0, 'Ha det', NULL, NULL, NULL);
)sql";

class FormArchive : public ::testing::Test {
protected:
    void start() {
        std::filesystem::create_directories(user.appDataClientFolder());
        FixtureStore(user.appDataStore()).run(storeRows);
        form = &user.start();
        form->clock = fixedClock();
    }

    FakeFormView& view() { return user.view; }
    std::string archiveFolder() const { return joined({user.documents(), "Palvo-arkiv"}); }
    bool exists(const std::string& folder, const std::string& relative) const {
        return std::filesystem::exists(std::filesystem::path(folder) / relative);
    }
    // What one run told the status bar and the buttons, past the open's message and the
    // counts that stood before it.
    std::vector<std::string> runLogged() {
        view().log.clear();
        form->Button_ExportClick();
        return {view().log.begin() + 1 + FormView::panelCount, view().log.end()};
    }

    FormUser user;
    MainFormLogic* form = nullptr;
};

TEST_F(FormArchive, choiceIsReadAtTheStartAndKeptAtEveryClick) {
    user.archiveRemembered = true;
    start();
    EXPECT_TRUE(view().archive);
    EXPECT_TRUE(user.archiveWrites.empty()); // showing the choice is no change of it

    view().archive = false;
    form->CheckBox_ArchiveClick();
    view().archive = true;
    form->CheckBox_ArchiveClick();
    EXPECT_EQ(user.archiveWrites, (std::vector<bool>{false, true}));
}

TEST_F(FormArchive, uncheckedExportWritesTheClassicPagesAndAsksNothing) {
    start();
    ASSERT_FALSE(view().archive);
    form->Button_ExportClick();

    EXPECT_TRUE(exists(joined({user.documents(), "Palvo-eksport"}),
                       "Kari Nordmann (4790000001) Dalmund.htm"));
    EXPECT_FALSE(std::filesystem::exists(archiveFolder()));
    EXPECT_TRUE(view().questions.empty());
    EXPECT_TRUE(view().opened.empty());
}

struct AnswerCase {
    const char* name;
    bool yes;
};

class FormArchiveAnswer : public FormArchive, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(FormArchiveAnswer, checkedExportWritesTheArchiveCountsAsTheClassicRunAndOffersIt) {
    start();
    const std::vector<std::string> classic = runLogged();
    std::filesystem::remove_all(joined({user.documents(), "Palvo-eksport"}));
    view().archive = true;
    view().answerYes = GetParam().yes;

    EXPECT_EQ(runLogged(), classic);
    EXPECT_EQ(form->counters.countConv, 2);
    for (const char* file : {"index.htm", "om-arkivet.htm", "sjekksummer.sha256",
                             "samtaler/Kari Nordmann (4790000001) Dalmund/del-1.htm",
                             "samtaler/Ola Hansen (4790000002) Fjord/del-1.htm"})
        EXPECT_TRUE(exists(archiveFolder(), file)) << file;
    EXPECT_FALSE(std::filesystem::exists(joined({user.documents(), "Palvo-eksport"})));

    EXPECT_EQ(view().questions,
              std::vector<std::string>{"Arkivet er laget i " + archiveFolder() +
                                       ". Nye i arkivet: 3. Beholdt, ikke lenger i "
                                       "meldingslageret: 0. Vil du åpne oversikten nå?"});
    const std::vector<std::string> opened =
        GetParam().yes ? std::vector<std::string>{joined({archiveFolder(), "index.htm"})}
                       : std::vector<std::string>{};
    EXPECT_EQ(view().opened, opened);
}

INSTANTIATE_TEST_SUITE_P(Answers, FormArchiveAnswer,
                         ::testing::Values(AnswerCase{"yesOpensTheOverview", true},
                                           AnswerCase{"noOpensNothing", false}),
                         palvo::test::caseName);

#ifndef _WIN32
// A named pipe where Kari's picture was downloaded: the archive is made without it, and the
// question says so.
TEST_F(FormArchive, attachmentNotCopiedIsNamedInTheQuestion) {
    start();
    const std::filesystem::path picture =
        std::filesystem::path(user.appDataClientFolder()) / "Downloaded" / "s1" / "a.jpg";
    std::filesystem::create_directories(picture.parent_path());
    ASSERT_EQ(::mkfifo(picture.c_str(), 0644), 0);
    view().archive = true;
    form->Button_ExportClick();

    EXPECT_EQ(view().questions,
              std::vector<std::string>{
                  "Arkivet er laget i " + archiveFolder() +
                  ", men 1 vedlegg kunne ikke kopieres (sidene viser hvilke "
                  "og hvorfor). Nye i arkivet: 3. Beholdt, ikke lenger i meldingslageret: 0. Vil "
                  "du åpne oversikten nå?"});
}
#endif

TEST_F(FormArchive, failedArchiveRunAsksNothing) {
    start();
    view().archive = true;
    // A file where the archive's folder must go.
    writeFile(archiveFolder(), "ingen mappe");
    EXPECT_THROW(form->Button_ExportClick(), std::exception);
    EXPECT_TRUE(view().questions.empty());
    EXPECT_FALSE(form->exportRunning());
}

} // namespace
} // namespace palvo::test
