#pragma once
// Key codes and modifier flags as stored in settings and records: a stable numbering of the
// keys of the ANSI layout (Tab 48, Escape 53, ...), with modifier flags as bits (Shift 0x20000,
// ...). This is the one table between those numbers and X11 keysyms.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moxel {

using KeyFlags = uint64_t;

namespace KeyFlag {
inline constexpr KeyFlags capsLock = 0x10000;
inline constexpr KeyFlags shift = 0x20000;
inline constexpr KeyFlags control = 0x40000;
inline constexpr KeyFlags option = 0x80000;
inline constexpr KeyFlags command = 0x100000;
inline constexpr KeyFlags function = 0x800000;
// Shift, Control, Option, Command: the modifier set of an event.
inline constexpr KeyFlags modifierMask = 0x1E0000;
inline constexpr KeyFlags controlOrCommand = 0x140000;
inline constexpr KeyFlags controlOptionOrCommand = 0x1C0000;

// The modifier set of full flags.
inline constexpr KeyFlags set(KeyFlags flags) { return flags & modifierMask; }
}  // namespace KeyFlag

namespace KeyCode {
inline constexpr uint16_t a = 0;
inline constexpr uint16_t z = 6;
inline constexpr uint16_t j = 38;
inline constexpr uint16_t k = 40;
inline constexpr uint16_t returnKey = 36;
inline constexpr uint16_t tab = 48;
inline constexpr uint16_t space = 49;
inline constexpr uint16_t deleteKey = 51;  // backward delete
inline constexpr uint16_t escape = 53;
inline constexpr uint16_t rightCommand = 54;
inline constexpr uint16_t command = 55;
inline constexpr uint16_t shift = 56;
inline constexpr uint16_t capsLock = 57;
inline constexpr uint16_t option = 58;
inline constexpr uint16_t control = 59;
inline constexpr uint16_t rightShift = 60;
inline constexpr uint16_t rightOption = 61;
inline constexpr uint16_t rightControl = 62;
inline constexpr uint16_t function = 63;  // Fn / Globe
inline constexpr uint16_t keypadEnter = 76;
inline constexpr uint16_t f5 = 96;
inline constexpr uint16_t f6 = 97;
inline constexpr uint16_t home = 115;
inline constexpr uint16_t pageUp = 116;
inline constexpr uint16_t forwardDelete = 117;
inline constexpr uint16_t end = 119;
inline constexpr uint16_t pageDown = 121;
inline constexpr uint16_t left = 123;
inline constexpr uint16_t right = 124;
inline constexpr uint16_t down = 125;
inline constexpr uint16_t up = 126;
// A key this numbering has no code for (its text still counts).
inline constexpr uint16_t unknown = 0xFFFF;

// Tab, Return, Enter, the arrows, Home, End, Page Up, Page Down.
bool isNavigation(uint16_t code);
// Down, Up, Return, Enter.
bool isMenuKey(uint16_t code);
// The flag a modifier key stands for (Shift, Control, Option, Command, Function), or 0.
KeyFlags modifierFlag(uint16_t code);
}  // namespace KeyCode

// The table between key codes and X11 keysyms (defined in Linux/X11KeyCodes.cpp).
namespace KeyCodes {
// The Fn key's keysym (XF86Fn, which the headers only spell through a helper macro).
inline constexpr unsigned long fnKeysym = 0x100811D0;
// The keysym of a key code (the unshifted symbol of the key), or nothing.
std::optional<unsigned long> keysym(uint16_t code);
// The key code of a keysym; shifted symbols, upper-case letters and the left/right twins of
// a key map to its code. `KeyCode::unknown` when the table has none.
uint16_t code(unsigned long keysym);
// The text a keysym types (UTF-8): printable keysyms and Unicode keysyms give their
// character, BackSpace U+0008, Tab, Return and Escape their control characters, keypad
// digits and operators their characters; every other key (arrows, function keys, dead keys)
// gives nothing.
std::string text(unsigned long keysym);
// Every key code of the table, in ascending order.
const std::vector<uint16_t>& all();
}  // namespace KeyCodes

}  // namespace moxel
