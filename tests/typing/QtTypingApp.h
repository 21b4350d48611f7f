#pragma once
// One QGuiApplication for the whole test program, offscreen with the software Quick backend.
#include <QGuiApplication>

namespace moxel::testing {

inline QGuiApplication& typingQtApp() {
    static int argc = 1;
    static char name[] = "test_typing";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

}  // namespace moxel::testing
