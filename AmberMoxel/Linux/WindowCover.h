#pragma once
// Whether the X server finds a window fully covered by others. Qt does not follow this, so the
// window's visibility events are asked for and read as they pass. Off X (and for windows not
// watched) nothing is ever covered. Main thread.
#include <QAbstractNativeEventFilter>
#include <QSet>

#include "Kit/WindowCovering.h"

class QWindow;

namespace moxel {

class WindowCover final : public WindowCovering, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static WindowCover& shared();
    // Starts following the window once it has its native window (never made here, so that what
    // must be set before, such as a transparent format, still can be); again: nothing.
    void watch(QWindow* window) override;
    bool covered(const QWindow* window) const override;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    WindowCover();
    QSet<quint32> covered_;
    QSet<quint32> watched_;
};

}  // namespace moxel
