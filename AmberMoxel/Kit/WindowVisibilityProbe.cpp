/*
 * Keeps one yes-or-no answer about a window current. Window events, visibility changes and
 * covering changes all lead to update(), which recomputes the answer and signals only when it
 * differs from the stored one.
 */
#include "Kit/WindowVisibilityProbe.h"

#include <QEvent>
#include <QTimer>

#include "Kit/WindowCovering.h"

namespace moxel {

bool WindowVisibilityProbe::canBeSeen(const QWindow* window) {
    if (!window || !window->isVisible()) return false;
    QWindow::Visibility v = window->visibility();
    return v != QWindow::Minimized && v != QWindow::Hidden && window->isExposed() && !windowCovering().covered(window);
}

WindowVisibilityProbe::WindowVisibilityProbe(QObject* parent) : QObject(parent) {
    connect(&windowCovering(), &WindowCovering::changed, this, &WindowVisibilityProbe::update);
}

void WindowVisibilityProbe::setWindow(QWindow* window) {
    if (window == window_) return;
    // The old window's filter and connection go first, so it can no longer trigger updates here.
    if (window_) window_->removeEventFilter(this);
    disconnect(visibility_);
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        visibility_ = connect(window_, &QWindow::visibilityChanged, this, &WindowVisibilityProbe::update);
    }
    emit windowChanged();
    update();
}

bool WindowVisibilityProbe::eventFilter(QObject* watched, QEvent* event) {
    // Exposure is recorded once the event has been handled: look after it.
    if (watched == window_ && (event->type() == QEvent::Expose || event->type() == QEvent::Hide ||
                               event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange))
        QTimer::singleShot(0, this, &WindowVisibilityProbe::update);
    // The filter only observes; returning true would keep the event from the window.
    return false;
}

void WindowVisibilityProbe::update() {
    // Asked on every update because the native window may not exist at first; repeated calls do
    // nothing.
    if (window_) windowCovering().watch(window_);  // once it has its native window
    bool now = canBeSeen(window_);
    if (now == seen_) return;
    seen_ = now;
    emit seenChanged();
}

}  // namespace moxel
