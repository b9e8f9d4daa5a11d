// What the form logic tests share: a window that records every write in order and answers the
// choosing dialogs and the question from a script, and a user whose folders all lie in one
// temporary folder and whose archive choice is kept in memory.
#pragma once

#include "form/FormView.h"
#include "form/MainFormLogic.h"
#include "platform/FileSystem.h"
#include "tests/fixtures/FixtureStore.h"

#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace palvo::test {

inline const char* buttonName(FormButton button) {
    switch (button) {
    case FormButton::Button_FindDB:
        return "Button_FindDB";
    case FormButton::Button_FindOutput:
        return "Button_FindOutput";
    case FormButton::Button_Export:
        return "Button_Export";
    case FormButton::Button_Close:
        return "Button_Close";
    }
    return "?";
}

// Starts as the window's design leaves it: Export disabled, the other buttons enabled, the
// panels' design texts. The log holds the control writes and event rounds, one line each:
// "panel 3: Klar", "Button_Close off", "events"; edit, caption and check box writes only change
// state.
class FakeFormView : public FormView {
public:
    void setCaption(const std::string& text) override { caption = text; }
    void setEditText(FormEdit edit, const std::string& text) override {
        edits[static_cast<std::size_t>(edit)] = text;
    }
    std::string editText(FormEdit edit) const override {
        return edits[static_cast<std::size_t>(edit)];
    }
    bool archiveChecked() const override { return archive; }
    void setArchiveChecked(bool checked) override { archive = checked; }
    void setButtonEnabled(FormButton button, bool on) noexcept override {
        enabled[static_cast<std::size_t>(button)] = on;
        log.push_back(std::string(buttonName(button)) + (on ? " on" : " off"));
    }
    void setPanelText(int panel, const std::string& text) noexcept override {
        panels.at(static_cast<std::size_t>(panel)) = text;
        log.push_back("panel " + std::to_string(panel) + ": " + text);
    }
    std::optional<std::string> chooseStoreFile(const FileOpenSettings& settings) override {
        storeRequests.push_back(settings);
        return next(storeAnswers);
    }
    std::optional<std::string> chooseFolder(const FolderBrowseSettings& settings) override {
        folderRequests.push_back(settings);
        return next(folderAnswers);
    }
    bool askYesNo(const std::string& text) override {
        questions.push_back(text);
        return answerYes;
    }
    bool openInDefaultProgram(const std::string& file) override {
        opened.push_back(file);
        return true;
    }
    void processPendingEvents() override {
        log.push_back("events");
        if (duringEvents)
            duringEvents();
    }
    void closeWindow() override { closed = true; }

    bool isEnabled(FormButton button) const { return enabled[static_cast<std::size_t>(button)]; }
    const std::string& edit(FormEdit which) const { return edits[static_cast<std::size_t>(which)]; }

    std::string caption;
    std::array<std::string, 2> edits;
    std::array<bool, 4> enabled{true, true, false, true};
    std::array<std::string, panelCount> panels{"Samtaler", "Meldinger", "Filer", ""};
    std::vector<std::string> log;
    bool archive = false;

    // An unscripted dialog answers Cancel.
    std::deque<std::optional<std::string>> storeAnswers;
    std::deque<std::optional<std::string>> folderAnswers;
    std::vector<FileOpenSettings> storeRequests;
    std::vector<FolderBrowseSettings> folderRequests;
    std::function<void()> duringEvents; // what the user does while events are processed
    std::vector<std::string> questions;
    bool answerYes = false;
    std::vector<std::string> opened;
    bool closed = false;

private:
    static std::optional<std::string> next(std::deque<std::optional<std::string>>& answers) {
        if (answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Joins path pieces with the program's separator, as the logic composes its paths.
inline std::string joined(std::initializer_list<std::string> pieces) {
    std::string path;
    for (const std::string& piece : pieces) {
        if (!path.empty())
            path += platform::pathSeparator;
        path += piece;
    }
    return path;
}

// A user whose application-data, home and Documents folders lie in one temporary folder, a
// steady clock that moves on by `tick` at every reading, and the form on a fake window.
class FormUser {
public:
    FormUser() {
        std::filesystem::create_directories(appData());
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(documents());
    }

    std::string appData() const { return root / "appdata"; }
    std::string home() const { return root / "home"; }
    std::string documents() const { return root / "documents"; }
    std::string appDataClientFolder() const { return joined({appData(), "Dalmund", "Palvo KVX"}); }
    std::string homeClientFolder() const { return joined({home(), "Dalmund", "Palvo KVX"}); }
    std::string appDataStore() const { return joined({appDataClientFolder(), "PalvoKVX.db"}); }
    std::string folder(const std::string& name) const {
        std::filesystem::create_directories(root / name);
        return root / name;
    }

    // Creates the form and runs FormCreate, with the services as they stand.
    MainFormLogic& start() {
        FormServices services;
        services.appDataFolder = [this] { return appDataFolder; };
        services.homePathFolder = [this] { return homePathFolder; };
        services.documentsFolder = [this] { return documentsFolder; };
        services.appVersion = [this] { return version; };
        services.archiveChosen = [this] { return archiveRemembered; };
        services.rememberArchiveChoice = [this](bool chosen) {
            archiveRemembered = chosen;
            archiveWrites.push_back(chosen);
        };
        services.monotonicNow = [this] {
            const auto now = clockReading;
            clockReading += tick;
            return now;
        };
        form = std::make_unique<MainFormLogic>(view, std::move(services));
        form->FormCreate();
        return *form;
    }

    TempFolder root;
    std::string appDataFolder = appData();
    std::string homePathFolder = home();
    std::string documentsFolder = documents();
    std::string version = "1.0.0 (20)";
    bool archiveRemembered = false;
    std::vector<bool> archiveWrites;
    std::chrono::steady_clock::duration tick{};
    std::chrono::steady_clock::time_point clockReading{};

    FakeFormView view;
    std::unique_ptr<MainFormLogic> form;
};

// Any file will do where only the store's existence is tested.
inline void placeFile(const std::string& path) {
    writeFile(path, "not looked at");
}

} // namespace palvo::test
