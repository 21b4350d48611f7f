// The one table between stored key codes and X11 keysyms.
#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include "Keys/KeyCodes.h"

namespace moxel {
namespace {

TEST(KeyCodes, EveryCodeRoundTripsThroughItsKeysym) {
    // The lower bound keeps the loop below from passing on an empty or shortened table.
    ASSERT_GE(KeyCodes::all().size(), 100u);
    for (uint16_t code : KeyCodes::all()) {
        auto sym = KeyCodes::keysym(code);
        ASSERT_TRUE(sym.has_value()) << code;
        EXPECT_EQ(KeyCodes::code(*sym), code) << "code " << code << " keysym " << std::hex << *sym;
    }
}

TEST(KeyCodes, NamedKeysHaveTheirDocumentedNumbers) {
    struct Case {
        unsigned long keysym;
        uint16_t code;
    } cases[] = {
        {XK_Tab, 48}, {XK_Return, 36}, {XK_KP_Enter, 76}, {XK_Escape, 53}, {XK_BackSpace, 51},
        {XK_Delete, 117}, {XK_space, 49}, {XK_Left, 123}, {XK_Right, 124}, {XK_Down, 125},
        {XK_Up, 126}, {XK_Home, 115}, {XK_End, 119}, {XK_Page_Up, 116}, {XK_Page_Down, 121},
        {XK_z, 6}, {KeyCodes::fnKeysym, 63}, {XK_F1, 122}, {XK_F5, 96}, {XK_F12, 111}, {XK_F20, 90},
        // Shifted symbols, capitals and twins come back to their key.
        {XK_Z, 6}, {XK_ISO_Left_Tab, 48}, {XK_exclam, 18}, {XK_question, 44}, {XK_KP_Left, 123},
        {XK_Super_L, 55}, {XK_Super_R, 54}, {XK_Alt_L, 58}, {XK_Control_R, 62},
    };
    // Checked from keysym to code only, since several keysyms share a key: XK_z and XK_Z both give
    // 6, while keysym(6) can return just one of them.
    for (const auto& c : cases) EXPECT_EQ(KeyCodes::code(c.keysym), c.code) << std::hex << c.keysym;
    // The two directions report a miss differently: a keysym without a key gives the code
    // KeyCode::unknown, a code without a keysym gives an empty optional.
    EXPECT_EQ(KeyCodes::code(XK_eacute), KeyCode::unknown);
    EXPECT_FALSE(KeyCodes::keysym(52).has_value());
}

// X writes characters outside its older sets as 0x1000000 plus the code point, so 0x10020AC is
// U+20AC. Keys that type nothing by themselves, dead accents among them, give an empty string.
TEST(KeyCodes, TextOfKeysyms) {
    struct Case {
        unsigned long keysym;
        std::string text;
    } cases[] = {
        {XK_a, "a"}, {XK_A, "A"}, {XK_space, " "}, {XK_eacute, "\u00E9"}, {XK_BackSpace, "\b"},
        {XK_Return, "\r"}, {XK_Tab, "\t"}, {XK_KP_5, "5"}, {XK_KP_Add, "+"},
        {0x10020AC, "\u20AC"}, {0x101F600, "\U0001F600"},
        {XK_Left, ""}, {XK_F5, ""}, {XK_dead_acute, ""}, {XK_Shift_L, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyCodes::text(c.keysym), c.text) << std::hex << c.keysym;
}

TEST(KeyCodes, KeyGroups) {
    for (uint16_t c : {48, 36, 76, 123, 124, 125, 126, 115, 119, 116, 121}) EXPECT_TRUE(KeyCode::isNavigation(c)) << c;
    for (uint16_t c : {49, 51, 53, 117, 0}) EXPECT_FALSE(KeyCode::isNavigation(c)) << c;
    for (uint16_t c : {125, 126, 36, 76}) EXPECT_TRUE(KeyCode::isMenuKey(c)) << c;
    // Tab, code 48, is the difference between the groups: it counts as navigation above but is no
    // menu key.
    EXPECT_FALSE(KeyCode::isMenuKey(48));
    EXPECT_EQ(KeyCode::modifierFlag(63), KeyFlag::function);
    EXPECT_EQ(KeyCode::modifierFlag(61), KeyFlag::option);
    EXPECT_EQ(KeyCode::modifierFlag(0), 0u);
}

}  // namespace
}  // namespace moxel
