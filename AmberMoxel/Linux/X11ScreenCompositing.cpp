#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <QGuiApplication>
#include <string>

#include "Linux/DesktopAppearance.h"
#include "Overlay/ScreenCompositing.h"

// X11 after Qt's headers and ours.
#include <X11/Xlib.h>

namespace moxel {

// X11: the _NET_WM_CM_S<screen> selection has an owner.
std::optional<bool> screenCompositing() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return std::nullopt;
    std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    Atom atom = XInternAtom(display, selection.c_str(), False);
    return XGetSelectionOwner(display, atom) != 0;
}

bool desktopCompositing() { return screenCompositing().value_or(true); }

}  // namespace moxel
