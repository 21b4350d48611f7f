#include <QGuiApplication>
#include <string>

#include "Linux/DesktopAppearance.h"

// X11 after Qt's headers and ours.
#include <X11/Xlib.h>

namespace moxel {

bool desktopCompositing() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return true;
    std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    Atom atom = XInternAtom(display, selection.c_str(), False);
    return XGetSelectionOwner(display, atom) != 0;
}

}  // namespace moxel
