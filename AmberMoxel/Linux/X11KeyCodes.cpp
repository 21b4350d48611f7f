/*
 * Translates between key codes, X keysyms and the text a keysym types, with constant tables and no
 * X connection. On first use the tables become two hash maps and a list of codes, which the
 * lookups share and only read from then on. The way back is wider than the way out: a code gives
 * one keysym, while upper-case letters and aliases also lead to their key's code. The text lookup
 * goes by the keysym's value alone and does not touch the tables.
 */
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "Keys/KeyCodes.h"
#include "Platform/Graphemes.h"

// X11 after ours.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace moxel {

namespace {

struct Row {
    uint16_t code;
    unsigned long keysym;
};

// Key code → keysym, one row per key of the ANSI layout.
constexpr Row rows[] = {
    {0, XK_a}, {1, XK_s}, {2, XK_d}, {3, XK_f}, {4, XK_h}, {5, XK_g}, {6, XK_z}, {7, XK_x},
    {8, XK_c}, {9, XK_v}, {10, XK_section}, {11, XK_b}, {12, XK_q}, {13, XK_w}, {14, XK_e},
    {15, XK_r}, {16, XK_y}, {17, XK_t}, {18, XK_1}, {19, XK_2}, {20, XK_3}, {21, XK_4},
    {22, XK_6}, {23, XK_5}, {24, XK_equal}, {25, XK_9}, {26, XK_7}, {27, XK_minus}, {28, XK_8},
    {29, XK_0}, {30, XK_bracketright}, {31, XK_o}, {32, XK_u}, {33, XK_bracketleft}, {34, XK_i},
    {35, XK_p}, {36, XK_Return}, {37, XK_l}, {38, XK_j}, {39, XK_apostrophe}, {40, XK_k},
    {41, XK_semicolon}, {42, XK_backslash}, {43, XK_comma}, {44, XK_slash}, {45, XK_n},
    {46, XK_m}, {47, XK_period}, {48, XK_Tab}, {49, XK_space}, {50, XK_grave},
    {51, XK_BackSpace}, {53, XK_Escape}, {54, XK_Super_R}, {55, XK_Super_L}, {56, XK_Shift_L},
    {57, XK_Caps_Lock}, {58, XK_Alt_L}, {59, XK_Control_L}, {60, XK_Shift_R}, {61, XK_Alt_R},
    {62, XK_Control_R}, {63, KeyCodes::fnKeysym}, {64, XK_F17}, {65, XK_KP_Decimal}, {67, XK_KP_Multiply},
    {69, XK_KP_Add}, {72, XF86XK_AudioRaiseVolume}, {73, XF86XK_AudioLowerVolume},
    {74, XF86XK_AudioMute}, {75, XK_KP_Divide}, {76, XK_KP_Enter}, {78, XK_KP_Subtract},
    {79, XK_F18}, {80, XK_F19}, {81, XK_KP_Equal}, {82, XK_KP_0}, {83, XK_KP_1}, {84, XK_KP_2},
    {85, XK_KP_3}, {86, XK_KP_4}, {87, XK_KP_5}, {88, XK_KP_6}, {89, XK_KP_7}, {90, XK_F20},
    {91, XK_KP_8}, {92, XK_KP_9}, {96, XK_F5}, {97, XK_F6}, {98, XK_F7}, {99, XK_F3},
    {100, XK_F8}, {101, XK_F9}, {103, XK_F11}, {105, XK_F13}, {106, XK_F16}, {107, XK_F14},
    {109, XK_F10}, {111, XK_F12}, {113, XK_F15}, {114, XK_Insert}, {115, XK_Home},
    {116, XK_Page_Up}, {117, XK_Delete}, {118, XK_F4}, {119, XK_End}, {120, XK_F2},
    {121, XK_Page_Down}, {122, XK_F1}, {123, XK_Left}, {124, XK_Right}, {125, XK_Down},
    {126, XK_Up},
};

// Further keysyms that belong to a key of the table: shifted symbols, upper-case letters,
// keypad twins and the other names a modifier key goes by.
constexpr Row aliases[] = {
    {10, XK_plusminus}, {18, XK_exclam}, {19, XK_at}, {20, XK_numbersign}, {21, XK_dollar},
    {22, XK_asciicircum}, {23, XK_percent}, {24, XK_plus}, {25, XK_parenleft},
    {26, XK_ampersand}, {27, XK_underscore}, {28, XK_asterisk}, {29, XK_parenright},
    {30, XK_braceright}, {33, XK_braceleft}, {39, XK_quotedbl}, {41, XK_colon}, {42, XK_bar},
    {43, XK_less}, {44, XK_question}, {47, XK_greater}, {50, XK_asciitilde},
    {48, XK_ISO_Left_Tab}, {48, XK_KP_Tab}, {49, XK_KP_Space}, {55, XK_Meta_L}, {54, XK_Meta_R},
    {115, XK_KP_Home}, {116, XK_KP_Page_Up},
    {117, XK_KP_Delete}, {119, XK_KP_End}, {121, XK_KP_Page_Down}, {123, XK_KP_Left},
    {124, XK_KP_Right}, {125, XK_KP_Down}, {126, XK_KP_Up}, {114, XK_KP_Insert},
    {55, XK_Hyper_L}, {54, XK_Hyper_R},
};

struct Tables {
    std::unordered_map<uint16_t, unsigned long> toKeysym;
    std::unordered_map<unsigned long, uint16_t> toCode;
    std::vector<uint16_t> codes;

    Tables() {
        // emplace keeps the entry that is already there, so for a keysym listed twice the first
        // row wins, and a main row wins over an alias because the aliases go in last.
        for (const Row& r : rows) {
            toKeysym.emplace(r.code, r.keysym);
            toCode.emplace(r.keysym, r.code);
            codes.push_back(r.code);
            // Upper-case letters need no alias rows: XK_s is 0x73, which gives 0x73 - 0x61 + 0x41
            // = 0x53, XK_S, and both map to code 1.
            if (r.keysym >= XK_a && r.keysym <= XK_z) toCode.emplace(r.keysym - XK_a + XK_A, r.code);
        }
        for (const Row& r : aliases) toCode.emplace(r.keysym, r.code);
        // The list comes out ascending whatever order the rows are written in.
        std::sort(codes.begin(), codes.end());
    }
};

const Tables& tables() {
    // Built by the first caller while any other thread waits, and const afterwards, so the key
    // tap's thread can look keys up without a lock.
    static const Tables t;
    return t;
}

}  // namespace

namespace KeyCodes {

// Gives the main keysym, never an alias: 18 gives XK_1, not XK_exclam. A code without a row, such
// as 52, gives nullopt, and the key tap skips a claim on it.
std::optional<unsigned long> keysym(uint16_t code) {
    const auto& t = tables().toKeysym;
    auto it = t.find(code);
    if (it == t.end()) return std::nullopt;
    return it->second;
}

// Both XK_1 and XK_exclam give 18. A keysym in neither table gives KeyCode::unknown.
uint16_t code(unsigned long keysym) {
    const auto& t = tables().toCode;
    auto it = t.find(keysym);
    return it == t.end() ? KeyCode::unknown : it->second;
}

std::string text(unsigned long ks) {
    std::string out;
    char32_t c = 0;
    // Latin-1 keysyms equal their code points, without the control range 0x7F to 0x9F. The next
    // branch takes X's direct Unicode keysyms, offset by 0x1000000: 0x10020AC gives U+20AC. Keypad
    // digits follow one another, so XK_KP_7 gives '7'.
    if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF)) c = char32_t(ks);
    else if (ks >= 0x1000100 && ks <= 0x110FFFF) c = char32_t(ks - 0x1000000);
    else if (ks >= XK_KP_0 && ks <= XK_KP_9) c = U'0' + char32_t(ks - XK_KP_0);
    else {
        switch (ks) {
        case XK_BackSpace: c = 0x08; break;
        case XK_Tab: case XK_ISO_Left_Tab: case XK_KP_Tab: c = U'\t'; break;
        case XK_Return: case XK_KP_Enter: c = U'\r'; break;
        case XK_Escape: c = 0x1B; break;
        case XK_KP_Space: c = U' '; break;
        case XK_KP_Decimal: c = U'.'; break;
        case XK_KP_Separator: c = U','; break;
        case XK_KP_Add: c = U'+'; break;
        case XK_KP_Subtract: c = U'-'; break;
        case XK_KP_Multiply: c = U'*'; break;
        case XK_KP_Divide: c = U'/'; break;
        case XK_KP_Equal: c = U'='; break;
        // This older keysym lies below the direct Unicode range, so the branches above do not
        // catch it.
        case XK_EuroSign: c = 0x20AC; break;
        // Keys that type nothing, such as arrows and modifiers, leave here with an empty string;
        // going on would append the zero still in `c`.
        default: return out;
        }
    }
    graphemes::appendScalar(out, c);
    return out;
}

// The reference stays valid until the program's static objects are destroyed.
const std::vector<uint16_t>& all() { return tables().codes; }

}  // namespace KeyCodes

}  // namespace moxel
