#include "Dialogs/QuickFileChooser.h"

#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <functional>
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

QQuickItem* findItem(QQuickItem* from, const std::function<bool(QQuickItem*)>& wanted) {
    if (!from) return nullptr;
    if (wanted(from)) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findItem(child, wanted)) return found;
    return nullptr;
}

QObject* coloursOf(QObject* item) { return item ? item->property("palette").value<QObject*>() : nullptr; }

// The chosen row and the path bar in the colours of the window they show in (light, or the
// kit's dark palette). The style tints the chosen row's background only lightly with the
// highlight, yet draws its texts (the name, the size and the date) in the highlight's own text
// colour, made for a full highlight: pale on pale, or dark grey on a dark row. They take the
// list's text colour instead. The path bar is a white strip whatever the palette, edged and
// parted in the strip's own colour: it takes the palette's field colour, on which the button
// text reads, edged and parted in its mid colour.
void dress(QQuickItem* list, QQuickItem* pathBar) {
    if (QObject* colours = coloursOf(list)) {
        for (const char* group : {"active", "inactive"})
            if (QObject* g = colours->property(group).value<QObject*>())
                g->setProperty("highlightedText", g->property("text"));
    }
    if (QObject* colours = coloursOf(pathBar)) {
        // The arrows between the folders are drawn in the button colour, which is the strip's.
        for (const char* group : {"active", "inactive"})
            if (QObject* g = colours->property(group).value<QObject*>()) g->setProperty("button", g->property("mid"));
        if (auto* strip = pathBar->property("background").value<QQuickItem*>()) {
            strip->setProperty("color", colours->property("base"));
            if (QObject* edge = strip->property("border").value<QObject*>()) edge->setProperty("color", colours->property("mid"));
        }
    }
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
    dressDialog(qobject_cast<QQuickWindow*>(parentWindow));
    // A dialog that could not be shown (its implementation missing) is a cancel, not a wait.
    if (dialog_ == dialog && !dialog->property("visible").toBool()) {
        qWarning("CHOOSER the file dialog could not be shown");
        finish(std::nullopt);
    }
}

void QuickFileChooser::dressDialog(QQuickWindow* window) {
    QQuickItem* root = window ? window->contentItem() : nullptr;
    list_ = findItem(root, [](QQuickItem* item) {
        return item->objectName() == QLatin1String("fileDialogListView") || item->objectName() == QLatin1String("folderDialogListView");
    });
    pathBar_ = findItem(root, [](QQuickItem* item) { return item->inherits("QQuickFolderBreadcrumbBar"); });
    // The title (with the message that follows it) is read whole: it wraps at the dialog's width
    // rather than trailing off in an ellipsis.
    if (QQuickItem* title = findItem(root, [](QQuickItem* item) { return item->objectName() == QLatin1String("dialogTitleBarLabel"); })) {
        title->setProperty("wrapMode", 4);  // Text.Wrap: at words, within a word only when it is wider than the line
        title->setProperty("elide", 3);     // Text.ElideNone
    }
    redress();
    // Again whenever their palette changes (the look changed while the dialog is open).
    for (QObject* colours : {coloursOf(list_), coloursOf(pathBar_)})
        if (colours && colours->metaObject()->indexOfSignal("changed()") >= 0)
            connect(colours, SIGNAL(changed()), this, SLOT(redress()), Qt::UniqueConnection);
}

void QuickFileChooser::redress() {
    if (dressing_) return;
    dressing_ = true;
    dress(list_, pathBar_);
    dressing_ = false;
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
