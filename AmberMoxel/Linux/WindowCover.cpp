/*
 * Filters the application's native xcb events to keep two sets of window ids: those whose
 * visibility events were asked for, and among them the ones the server last reported as fully
 * obscured. Watching a window fills the first set and ties the removal of both entries to the
 * window's destruction. The event filter updates the second set, which the covered query reads
 * without a round trip to the server.
 */
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/WindowCover.h"

#include <QGuiApplication>
#include <QWindow>

// X11 after Qt's headers and ours.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace moxel {

WindowCover::WindowCover() {
    if (qGuiApp) qGuiApp->installNativeEventFilter(this);
}

WindowCover& WindowCover::shared() {
    static WindowCover* cover = new WindowCover;
    return *cover;
}

WindowCovering& windowCovering() { return WindowCover::shared(); }

void WindowCover::watch(QWindow* window) {
    if (!window || !window->handle() || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return;
    auto id = quint32(window->winId());
    if (watched_.contains(id)) return;
    // Add to the events Qt asks for, never replace them.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, id, &attributes)) return;
    XSelectInput(display, id, attributes.your_event_mask | VisibilityChangeMask);
    XFlush(display);
    watched_.insert(id);
    QObject::connect(window, &QObject::destroyed, this, [this, id] {
        watched_.remove(id);
        covered_.remove(id);
    });
}

bool WindowCover::covered(const QWindow* window) const {
    return window && window->handle() && covered_.contains(quint32(window->winId()));
}

bool WindowCover::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events another client sent; the rest is the event code.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    auto* notify = reinterpret_cast<xcb_visibility_notify_event_t*>(event);
    if (!watched_.contains(notify->window)) return false;
    // Partly obscured counts as uncovered, so a change from partly to not obscured emits nothing.
    bool now = notify->state == XCB_VISIBILITY_FULLY_OBSCURED;
    if (now != covered_.contains(notify->window)) {
        if (now) {
            covered_.insert(notify->window);
        } else {
            covered_.remove(notify->window);
        }
        emit changed();
    }
    // False lets Qt go on handling the event.
    return false;
}

}  // namespace moxel
