#pragma once
// One QGuiApplication for the whole test program, offscreen with the software Quick backend,
// named after the test program.
#include <QGuiApplication>
#include <cerrno>

namespace moxel::testing {

inline QGuiApplication& qtApp() {
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

}  // namespace moxel::testing
