// The word of window activations and desktop switches on a real X display with a window
// manager: the manager's change of the root window's active window or current desktop is told on
// the main thread, and a change of anything else is not; so is the active window closing while
// the root still names it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWindow>

#include <cerrno>
#include <memory>

#include "SelectionMenu/DesktopLeaves.h"

// X11 after Qt.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace moxel {
namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    static QGuiApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

// Asks the window manager, as a pager does, through a client message to the root window.
void askManager(Display* d, Window window, const char* message, long first, long second = 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
}

// Runs the event loop until `told` reaches `count`, for at most ten seconds.
bool toldAtLeast(const int& told, int count) {
    QDeadlineTimer deadline(10000);
    while (told < count && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return told >= count;
}

TEST(DesktopLeavesOnX11, DesktopSwitchesAndActivationsAreTold) {
    app();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(display);
    Display* d = display.get();
    Window root = DefaultRootWindow(d);
    askManager(d, root, "_NET_NUMBER_OF_DESKTOPS", 2);

    int told = 0;
    auto watch = DesktopLeaves::watch([&told] { ++told; });
    ASSERT_TRUE(watch);

    // Another root property changing says nothing.
    Atom other = XInternAtom(d, "MOXEL_TEST_PROPERTY", False);
    long value = 1;
    XChangeProperty(d, root, other, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
    XFlush(d);
    QDeadlineTimer quiet(300);
    while (!quiet.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(told, 0);

    askManager(d, root, "_NET_CURRENT_DESKTOP", 1, CurrentTime);
    ASSERT_TRUE(toldAtLeast(told, 1)) << "the switch to the second desktop";
    int afterSwitch = told;
    askManager(d, root, "_NET_CURRENT_DESKTOP", 0, CurrentTime);
    ASSERT_TRUE(toldAtLeast(told, afterSwitch + 1)) << "the switch back";

    // Two windows of ours, the second activated by the manager after the first.
    QWindow first, second;
    first.resize(200, 100);
    second.resize(200, 100);
    first.show();
    second.show();
    QDeadlineTimer settle(500);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    int beforeActivation = told;
    askManager(d, Window(first.winId()), "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    ASSERT_TRUE(toldAtLeast(told, beforeActivation + 1)) << "the first window activated";
    beforeActivation = told;
    askManager(d, Window(second.winId()), "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    EXPECT_TRUE(toldAtLeast(told, beforeActivation + 1)) << "the second window activated";

    // The last window of the desktop, active, closing: the manager, with nothing else to give the
    // focus to, may leave the root naming it.
    first.destroy();
    second.destroy();
    QDeadlineTimer gone(500);
    while (!gone.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QWindow last;
    last.resize(200, 100);
    last.show();
    QDeadlineTimer shown(500);
    while (!shown.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    askManager(d, Window(last.winId()), "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    auto named = [&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window w = None;
        if (XGetWindowProperty(d, root, XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success && data && count == 1)
            w = Window(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return w;
    };
    QDeadlineTimer active(5000);
    while (named() != Window(last.winId()) && !active.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(named(), Window(last.winId())) << "the last window was not made active";
    QDeadlineTimer settled(300);
    while (!settled.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const int beforeClosing = told;
    last.destroy();
    EXPECT_TRUE(toldAtLeast(told, beforeClosing + 1)) << "the active window closed";

    watch.reset();  // the watch ends with its owner
    XDeleteProperty(d, root, other);
    XFlush(d);
}

}  // namespace
}  // namespace moxel
