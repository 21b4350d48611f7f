#pragma once
// The program's application object. A quit (the Quit items, Ctrl+Q, SIGTERM and SIGINT, the
// updater's relaunch) ends the event loop whatever windows were opened: Qt's own quit first asks
// every window with a native window to close and gives up at the first one that refuses, and
// the windows kept for their next opening (About, the legal notices, the update window, the
// extension question, the main window with its task-bar entry) refuse a close to hide instead.
// Every window on screen is hidden at once, then the loop ends. Event filters on the
// application still see the quit first (the updater holds it while an update installs).
#include <QGuiApplication>

namespace moxel {

class ShellApplication final : public QGuiApplication {
    Q_OBJECT
public:
    ShellApplication(int& argc, char** argv);
    ~ShellApplication() override;

protected:
    bool event(QEvent* event) override;
};

}  // namespace moxel
