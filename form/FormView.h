// What the main window's logic asks of a window: its caption, the two edit boxes, the four
// buttons, the archive check box, the status panels, the two choosing dialogs, a yes-or-no
// question, the default program of a file and its event loop. Each toolkit's window implements
// it; tests implement it with a recording fake. Texts are UTF-8.
#pragma once

#include <optional>
#include <string>

namespace palvo {

enum class FormButton { Button_FindDB, Button_FindOutput, Button_Export, Button_Close };
enum class FormEdit { EditDBname, EditOutput };

// The file-open dialog of the store file choice, set anew at every click. Fixed besides: one
// file only, no read-only check box, resizable, and a typed name is accepted even when no such
// file exists (the caller tests the folder).
struct FileOpenSettings {
    std::string initialFolder;
    std::string fileName; // preset in the name box
    std::string title;
    std::string filterDescription; // the filter's one entry as the list shows it
    std::string filterPattern;     // matched without regard to letter case
};

// The folder-browse dialog: file-system folders only, an edit box for a typed name and a button
// for a new folder; centred on the monitor nearest the main window.
struct FolderBrowseSettings {
    std::string text;        // shown above the folder tree
    std::string startFolder; // preselected when it names an existing folder, else nothing is
};

class FormView {
public:
    static constexpr int panelCount = 4;

    virtual ~FormView() = default;

    virtual void setCaption(const std::string& caption) = 0;
    virtual void setEditText(FormEdit edit, const std::string& text) = 0;
    virtual std::string editText(FormEdit edit) const = 0;

    // The archive check box; setting it is no click.
    virtual bool archiveChecked() const = 0;
    virtual void setArchiveChecked(bool checked) = 0;

    // Never throw: the export run makes these writes while an error passes on its way to the
    // error report.
    virtual void setButtonEnabled(FormButton button, bool enabled) noexcept = 0;
    virtual void setPanelText(int panel, const std::string& text) noexcept = 0;

    // Modal, owned by the window. The full file name chosen or typed (it need not exist);
    // nothing on Cancel.
    virtual std::optional<std::string> chooseStoreFile(const FileOpenSettings& settings) = 0;
    // Modal, owned by the window, with the window's other windows disabled and the system's
    // boxes for critical errors suppressed meanwhile. The folder as the dialog gives it;
    // nothing on Cancel.
    virtual std::optional<std::string> chooseFolder(const FolderBrowseSettings& settings) = 0;

    // Modal, owned by the window: a message box with the information icon, the window's
    // caption as its title, and Yes and No. True on Yes.
    virtual bool askYesNo(const std::string& text) = 0;
    // Opens the file in the program the user's system opens its kind with (a page in the
    // browser); false when none could be started.
    virtual bool openInDefaultProgram(const std::string& file) = 0;

    // Handles every pending event (repaint, input) and returns once none is left. Handlers that
    // run from here report their own errors, as they do from the event loop.
    virtual void processPendingEvents() = 0;

    // Closes the main window, which ends the program.
    virtual void closeWindow() = 0;
};

} // namespace palvo
