// What the window tests share: a user's folders set up in the environment before the main
// window is created, and dialogs that answer from a script and record how they were asked.
#pragma once

#include "qtwindow/SelectionDialogs.h"
#include "qtwindow/StatusPanels.h"
#include "qtwindow/Unit_FormMain.h"
#include "tests/fixtures/FixtureStore.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace palvo::test {

inline QString qtext(const std::string& value) {
    return QString::fromStdString(value);
}

// A user whose application-data folder, home folder and Documents folder all lie in one
// temporary folder. The environment is set on construction: build this before TForm1, whose
// constructor reads it.
class UserFolders {
public:
    UserFolders() {
        qputenv("APPDATA", QByteArray::fromStdString(appData()));
        qputenv("HOMEPATH", QByteArray::fromStdString(home()));
        qputenv("HOME", QByteArray::fromStdString(home()));
        qunsetenv("XDG_DATA_HOME");
        // No user-dirs.dirs there, so the Documents folder is $HOME/Documents.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root / "config"));
        std::filesystem::create_directories(appData());
        std::filesystem::create_directories(home());
    }

    std::string appData() const { return root / "appdata"; }
    std::string home() const { return root / "home"; }
    std::string documents() const { return home() + "/Documents"; }
    // The client's folder under the application-data folder and under the home folder.
    std::string appDataClientFolder() const { return appData() + "/Dalmund/Palvo KVX"; }
    std::string homeClientFolder() const { return home() + "/Dalmund/Palvo KVX"; }
    std::string appDataStore() const { return appDataClientFolder() + "/PalvoKVX.db"; }

    // A folder of its own below the temporary folder, made on the way.
    std::string folder(const std::string& name) const {
        std::filesystem::create_directories(root / name);
        return root / name;
    }

    test::TempFolder root;
};

// Any file will do where only the store's existence is tested.
inline void placeFile(const std::string& path) {
    test::writeFile(path, "not looked at");
}

inline StatusPanels& statusBar(TForm1& form) {
    return *form.findChild<StatusPanels*>(QStringLiteral("StatusBar1"));
}

// Runs `answer` once a modal dialog of the given class is open, from inside its event loop.
// Polls rather than firing once, so that it does not matter what runs before the dialog opens.
// `context` ends the polling when it goes.
template <class Dialog>
void whenModalOpens(QObject* context, std::function<void(Dialog*)> answer) {
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            const std::function<void(Dialog*)> run = answer; // outlives the timer
            run(dialog);
        }
    });
    poll->start();
}

// Answers the choosing dialogs from a script. An unscripted call answers Cancel and is counted.
class ScriptedDialogs : public SelectionDialogs {
public:
    struct FolderRequest {
        QString text;
        QString startFolder;
    };

    std::optional<QString> chooseStoreFile(QWidget* owner,
                                           const StoreFileDialogSettings& settings) override {
        owners.push_back(owner);
        storeRequests.push_back(settings);
        return next(storeAnswers);
    }

    std::optional<QString> chooseFolder(QWidget* owner, const QString& text,
                                        const QString& startFolder) override {
        owners.push_back(owner);
        folderRequests.push_back({text, startFolder});
        return next(folderAnswers);
    }

    std::deque<std::optional<QString>> storeAnswers;
    std::deque<std::optional<QString>> folderAnswers;
    std::vector<StoreFileDialogSettings> storeRequests;
    std::vector<FolderRequest> folderRequests;
    std::vector<QWidget*> owners;
    int unscriptedCalls = 0;

private:
    std::optional<QString> next(std::deque<std::optional<QString>>& answers) {
        if (answers.empty()) {
            ++unscriptedCalls;
            return std::nullopt;
        }
        // Copied out as a QString: copying the optional trips a false warning of gcc 12 at -O2.
        const bool cancelled = !answers.front();
        const QString answer = cancelled ? QString() : *answers.front();
        answers.pop_front();
        if (cancelled)
            return std::nullopt;
        return answer;
    }
};

} // namespace palvo::test
