#include "Dialogs/QuickFileChooser.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QVariant>

namespace moxel {

namespace {

// The window a dialog without a parent belongs to: the focused one, else the first shown
// Quick window.
QWindow* frontWindow() {
    if (QWindow* focused = QGuiApplication::focusWindow()) return focused;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && qobject_cast<QQuickWindow*>(window)) return window;
    return nullptr;
}

}  // namespace

QuickFileChooser::QuickFileChooser(QObject* parent) : QObject(parent) {}

QuickFileChooser::~QuickFileChooser() {
    if (dialog_) delete dialog_.data();
}

void QuickFileChooser::choose(const FileChoice& choice, Answer answer) {
    if (dialog_ || !answer) {
        if (answer) answer(std::nullopt);
        return;
    }
    if (!engine_) engine_ = std::make_unique<QQmlEngine>();
    const bool folderMode = choice.mode == FileChoice::Mode::folder;
    QQmlComponent component(engine_.get(), QUrl(folderMode ? QStringLiteral("qrc:/ambermoxel/Dialogs/qml/FolderChooserDialog.qml")
                                                           : QStringLiteral("qrc:/ambermoxel/Dialogs/qml/FileChooserDialog.qml")));
    QObject* dialog = component.create();
    if (!dialog) {
        qWarning("CHOOSER could not make the file dialog: %s", qPrintable(component.errorString()));
        answer(std::nullopt);
        return;
    }
    dialog->setParent(this);
    dialog_ = dialog;
    answer_ = std::move(answer);
    // The dialog has no line for a message: it follows the title.
    QString title = choice.title;
    if (!choice.message.isEmpty()) title = title.isEmpty() ? choice.message : title + QStringLiteral(" \u2014 ") + choice.message;
    dialog->setProperty("title", title);
    if (!choice.acceptLabel.isEmpty()) dialog->setProperty("acceptLabel", choice.acceptLabel);
    // Without a folder of its own the dialog opens in the home folder, never in the program's
    // working folder (wherever it happened to be started).
    const QString folder = choice.folder.isEmpty() ? QDir::homePath() : choice.folder;
    if (folderMode) {
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder));
        if (!choice.folder.isEmpty()) dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
    } else {
        dialog->setProperty("saving", choice.mode == FileChoice::Mode::save);
        if (!choice.nameFilters.isEmpty()) dialog->setProperty("nameFilters", choice.nameFilters);
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder));
    }
    if (!folderMode && !choice.suggestedName.isEmpty())
        dialog->setProperty("selectedFile", QUrl::fromLocalFile(folder + "/" + choice.suggestedName));
    QWindow* parentWindow = choice.parent ? choice.parent : frontWindow();
    if (parentWindow) dialog->setProperty("parentWindow", QVariant::fromValue(parentWindow));
    // The dialog says once which file or folder was chosen, or that the user cancelled.
    connect(dialog, SIGNAL(chosen(QUrl)), this, SLOT(chosen(QUrl)));
    connect(dialog, SIGNAL(cancelled()), this, SLOT(cancelled()));
    QMetaObject::invokeMethod(dialog, "open");
    // A dialog that could not be shown (its implementation missing) is a cancel, not a wait.
    if (dialog_ == dialog && !dialog->property("visible").toBool()) {
        qWarning("CHOOSER the file dialog could not be shown");
        finish(std::nullopt);
    }
}

void QuickFileChooser::chosen(const QUrl& file) {
    if (file.isLocalFile()) finish(file.toLocalFile());
    else finish(std::nullopt);
}

void QuickFileChooser::cancelled() { finish(std::nullopt); }

void QuickFileChooser::finish(std::optional<QString> path) {
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    if (dialog_) dialog_->deleteLater();
    dialog_ = nullptr;
    if (answer) answer(std::move(path));
}

}  // namespace moxel
