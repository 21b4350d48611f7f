#pragma once
// A Qt key press as the key codes and modifier flags that settings store (Tab 48, Escape 53, …):
// the named keys and the letters, digits and marks of the US layout, read from the Qt key so that
// synthesized presses (tests, the road typing a shortcut) and real ones agree. Main thread.
#include <cstdint>
#include <string>

#include "Keys/KeyCodes.h"

class QKeyEvent;

namespace moxel::PracticeKeys {

uint16_t code(const QKeyEvent& event);
// Shift, Control, Option (Alt), Command (Meta).
KeyFlags flags(const QKeyEvent& event);
// A press of a modifier or lock key alone (Shift, Control, Alt, AltGr, Meta, Super, Caps Lock…).
bool modifierOnly(const QKeyEvent& event);
// The Qt key of a stored key code (Qt::Key_unknown when it has none).
int qtKey(uint16_t code);

}  // namespace moxel::PracticeKeys
