#pragma once
// The program's file chooser: Qt Quick Dialogs' FileDialog (`Dialogs/qml/FileChooserDialog.qml`),
// or its FolderDialog for a folder (`Dialogs/qml/FolderChooserDialog.qml`), made in an engine of
// its own on first use, shown for the request's window (else the window
// in front) and answered with the chosen local path or nothing. One dialog at a time. Main thread.
// The style's chosen row and path bar are given colours that read in the window's palette, and
// its title (with the message that follows it) wraps at the dialog's width instead of eliding.
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>

#include "Dialogs/FileChooser.h"

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace moxel {

class QuickFileChooser final : public QObject, public FileChooser {
    Q_OBJECT

public:
    explicit QuickFileChooser(QObject* parent = nullptr);
    ~QuickFileChooser() override;

    void choose(const FileChoice& choice, Answer answer) override;
    // The dialog shown now, if any (for tests that drive it).
    QObject* dialog() const { return dialog_; }

private slots:
    void chosen(const QUrl& file);
    void cancelled();
    void redress();

private:
    void finish(std::optional<QString> path);
    // The shown dialog's list and path bar in readable colours, its title whole (`QuickFileChooser.cpp`).
    void dressDialog(QQuickWindow* window);

    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QObject> dialog_;
    Answer answer_;
    QPointer<QQuickItem> list_, pathBar_;
    bool dressing_ = false;
};

}  // namespace moxel
