#include "Keys/KeyCodes.h"

namespace moxel {

namespace KeyCode {

bool isNavigation(uint16_t code) {
    switch (code) {
    case tab: case returnKey: case keypadEnter: case left: case right: case down: case up:
    case home: case end: case pageUp: case pageDown:
        return true;
    default:
        return false;
    }
}

bool isMenuKey(uint16_t code) {
    return code == down || code == up || code == returnKey || code == keypadEnter;
}

KeyFlags modifierFlag(uint16_t code) {
    switch (code) {
    case shift: case rightShift: return KeyFlag::shift;
    case control: case rightControl: return KeyFlag::control;
    case option: case rightOption: return KeyFlag::option;
    case command: case rightCommand: return KeyFlag::command;
    case function: return KeyFlag::function;
    default: return 0;
    }
}

}  // namespace KeyCode

}  // namespace moxel
