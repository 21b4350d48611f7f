#include "Overlay/SuggestionPanel.h"

#include <string>

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QSurfaceFormat>

#include <X11/Xlib.h>

#include "Design/Motion.h"

namespace moxel {

SuggestionPanel::SuggestionPanel(bool clickThrough) {
    Qt::WindowFlags flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint;
    if (clickThrough) flags |= Qt::WindowTransparentForInput;
    setFlags(flags);
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setColor(Qt::transparent);
    setResizeMode(QQuickView::SizeRootObjectToView);
}

void SuggestionPanel::orderFront() {
    if (!isVisible()) show();
    raise();
}

void SuggestionPanel::appear() {
    double seconds = Motion::panel().effective();
    setOpacity(seconds > 0 ? 0.0 : 1.0);
    orderFront();
    if (seconds <= 0) return;
    auto* fade = new QPropertyAnimation(this, "opacity", this);
    fade->setDuration(int(seconds * 1000));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool SuggestionPanel::isTestRun() {
    static const bool underTests = !qEnvironmentVariableIsEmpty("MOXEL_UNDER_TESTS");
    return underTests;
}

bool SuggestionPanel::composited() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    Atom selection = XInternAtom(display, name.c_str(), False);
    return XGetSelectionOwner(display, selection) != None;
}

}  // namespace moxel
