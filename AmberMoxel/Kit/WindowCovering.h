#pragma once
// Whether the display server finds a window fully covered by others (its adapter is
// Linux/WindowCover). Windows not watched are never covered. Main thread.
#include <QObject>

class QWindow;

namespace moxel {

class WindowCovering : public QObject {
    Q_OBJECT
public:
    // Starts following the window once it has its native window; again: nothing.
    virtual void watch(QWindow* window) = 0;
    virtual bool covered(const QWindow* window) const = 0;

signals:
    void changed();
};

// The one the process uses.
WindowCovering& windowCovering();

}  // namespace moxel
