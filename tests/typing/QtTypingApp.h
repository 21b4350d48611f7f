#pragma once
// One QGuiApplication for the whole test program, offscreen with the software Quick backend, with
// the kit's and the mascot's types registered as the program does.
#include <QGuiApplication>

#include "Kit/KitRegistration.h"
#include "Mascot/MoxelPictures.h"

namespace moxel::testing {

inline QGuiApplication& typingQtApp() {
    static int argc = 1;
    static char name[] = "test_typing";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
        auto* made = new QGuiApplication(argc, argv);
        Kit::registerTypes();
        Mascot::registerTypes();
        return made;
    }();
    return *app;
}

}  // namespace moxel::testing
