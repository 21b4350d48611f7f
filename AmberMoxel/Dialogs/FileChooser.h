#pragma once
// The one way a page asks the user for a file or a folder: a request (open, save or folder, a
// title, name filters, a suggested name and folder, a message and the accept button's label) answered once, on the main thread, with the
// chosen path or with nothing when the user cancelled. The program's chooser is Qt Quick Dialogs'
// FileDialog, or its FolderDialog for a folder (`QuickFileChooser`); tests answer with paths
// (`AnsweringFileChooser`). Main thread only.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWindow;

namespace moxel {

struct FileChoice {
    // `folder` picks an existing folder; name filters and the suggested name do not apply.
    enum class Mode { open, save, folder };
    Mode mode = Mode::open;
    QString title;
    // Qt's form: "Snippets (*.json *.csv)", "All files (*)".
    QStringList nameFilters;
    // The file name a save panel starts with.
    QString suggestedName;
    // The folder it starts in (for a folder request, the one first selected); the home folder
    // when empty.
    QString folder;
    // The window the dialog belongs to; the window in front when none.
    QWindow* parent = nullptr;
    // A sentence saying what to choose (the dialog has no place of its own for it: it follows
    // the title), and the accept button's label; the dialog's own when empty.
    QString message;
    QString acceptLabel;
    bool operator==(const FileChoice& other) const {
        return mode == other.mode && title == other.title && nameFilters == other.nameFilters &&
               suggestedName == other.suggestedName && folder == other.folder && parent == other.parent &&
               message == other.message && acceptLabel == other.acceptLabel;
    }
};

class FileChooser {
public:
    // A local path, or none when the user cancelled.
    using Answer = std::function<void(std::optional<QString> path)>;
    virtual ~FileChooser() = default;
    // Shows the dialog; `answer` is called exactly once, later, on the main thread. A request
    // made while another is open is answered with nothing at once.
    virtual void choose(const FileChoice& choice, Answer answer) = 0;
};

}  // namespace moxel
