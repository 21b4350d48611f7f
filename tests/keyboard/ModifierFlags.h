#pragma once
// The modifier flags of a key event by name, for the keyboard tests' tables of keys.
#include "Keys/KeyCodes.h"

namespace moxel::testing {

inline constexpr KeyFlags Shift = KeyFlag::shift, Control = KeyFlag::control, Option = KeyFlag::option,
                          Command = KeyFlag::command;

}  // namespace moxel::testing
