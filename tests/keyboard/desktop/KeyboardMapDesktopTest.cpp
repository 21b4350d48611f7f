// Posted keys are made from the keyboard map the X server has. The map is read once and again
// only after the server tells of a change (another client mapping a key anew), not for every
// key a template is checked for.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Accessibility/FieldTyping.h"
#include "Linux/XTestKeyboard.h"

// After ours: X.h names an event type KeyPress.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef KeyPress

namespace moxel {
namespace {

// A keycode without any keysym on `display`, or 0.
KeyCode unmappedKeycode(Display* display) {
    int min = 0, max = 0, perCode = 0;
    XDisplayKeycodes(display, &min, &max);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(min), max - min + 1, &perCode);
    if (!map) return 0;
    KeyCode found = 0;
    for (int code = max; code >= min && !found; --code) {
        bool empty = true;
        for (int level = 0; level < perCode; ++level)
            if (map[(code - min) * perCode + level] != NoSymbol) empty = false;
        if (empty) found = KeyCode(code);
    }
    XFree(map);
    return found;
}

TEST(KeyboardMapDesktop, TheMapIsReadOnceAndAgainAfterTheServerToldOfAChange) {
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.available()) << "no X display with the test extension";
    const std::string text = "Dear Ann, the quick brown fox jumps over the lazy dog. THANKS 0123456789!";
    for (int round = 0; round < 20; ++round)
        for (char c : text) ASSERT_TRUE(keyboard.canPost(KeyPress::typed(std::string(1, c)))) << c;
    EXPECT_EQ(keyboard.mapReads(), 1u) << "the map was read again for keys of an unchanged keyboard";

    // Another client maps a free key: the next check reads the map again, once.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    const KeyCode code = unmappedKeycode(other);
    ASSERT_NE(code, 0) << "no free keycode to map";
    KeySym euro[2] = {XK_EuroSign, XK_EuroSign};
    XChangeKeyboardMapping(other, code, 2, euro, 1);
    XSync(other, False);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (keyboard.mapReads() < 2 && std::chrono::steady_clock::now() < until) {
        EXPECT_TRUE(keyboard.canPost(KeyPress::typed("a")));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(keyboard.mapReads(), 2u) << "the change was not followed";
    EXPECT_TRUE(keyboard.canPost(KeyPress::typed("\u20AC")));
    EXPECT_EQ(keyboard.mapReads(), 2u);

    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(other, code, 2, none, 1);
    XSync(other, False);
    XCloseDisplay(other);
}

}  // namespace
}  // namespace moxel
