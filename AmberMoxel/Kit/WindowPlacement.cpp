/*
 * Sets a window's size and position in one call; a null window is ignored.
 */
#include "Kit/WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWindow>

namespace moxel {

void placeCentred(QWindow* window, QSize size) {
    if (!window) return;
    QRect frame(QPoint(0, 0), size);
    if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    // Without any screen the frame stays at 0, 0.
    window->setGeometry(frame);
}

}  // namespace moxel
