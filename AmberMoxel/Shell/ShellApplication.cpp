#include "Shell/ShellApplication.h"

#include <QEvent>
#include <QWindow>

namespace moxel {

ShellApplication::ShellApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}

ShellApplication::~ShellApplication() = default;

bool ShellApplication::event(QEvent* event) {
    if (event->type() != QEvent::Quit) return QGuiApplication::event(event);
    // Hidden, not closed: a close is a question a window may answer no to.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible()) window->hide();
    QCoreApplication::exit(0);
    event->accept();
    return true;
}

}  // namespace moxel
