// Qt keys to stored key codes and back.
#include "Write/PracticeKeys.h"

#include <QKeyEvent>
#include <utility>

namespace moxel::PracticeKeys {

namespace {

// Both directions read this one table: code() takes the stored code of the first row with the Qt
// key, and qtKey() searches the same rows backwards. Up has no row, so each function handles it
// before its search. Tab and Backtab share one stored code, so a new pair like that needs a
// decision on which Qt key qtKey() gives back.
constexpr std::pair<int, uint16_t> keyTable[] = {
    {Qt::Key_A, 0},          {Qt::Key_S, 1},         {Qt::Key_D, 2},          {Qt::Key_F, 3},
    {Qt::Key_H, 4},          {Qt::Key_G, 5},         {Qt::Key_Z, 6},          {Qt::Key_X, 7},
    {Qt::Key_C, 8},          {Qt::Key_V, 9},         {Qt::Key_B, 11},         {Qt::Key_Q, 12},
    {Qt::Key_W, 13},         {Qt::Key_E, 14},        {Qt::Key_R, 15},         {Qt::Key_Y, 16},
    {Qt::Key_T, 17},         {Qt::Key_1, 18},        {Qt::Key_2, 19},         {Qt::Key_3, 20},
    {Qt::Key_4, 21},         {Qt::Key_6, 22},        {Qt::Key_5, 23},         {Qt::Key_Equal, 24},
    {Qt::Key_9, 25},         {Qt::Key_7, 26},        {Qt::Key_Minus, 27},     {Qt::Key_8, 28},
    {Qt::Key_0, 29},         {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31},     {Qt::Key_U, 32},
    {Qt::Key_BracketLeft, 33}, {Qt::Key_I, 34},      {Qt::Key_P, 35},         {Qt::Key_Return, KeyCode::returnKey},
    {Qt::Key_L, 37},         {Qt::Key_J, 38},        {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40},
    {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42}, {Qt::Key_Comma, 43},    {Qt::Key_Slash, 44},
    {Qt::Key_N, 45},         {Qt::Key_M, 46},        {Qt::Key_Period, 47},    {Qt::Key_Tab, KeyCode::tab},
    {Qt::Key_Backtab, KeyCode::tab}, {Qt::Key_Space, KeyCode::space}, {Qt::Key_QuoteLeft, 50},
    {Qt::Key_Backspace, KeyCode::deleteKey}, {Qt::Key_Escape, KeyCode::escape},
    {Qt::Key_Enter, KeyCode::keypadEnter}, {Qt::Key_Home, KeyCode::home}, {Qt::Key_PageUp, KeyCode::pageUp},
    {Qt::Key_Delete, KeyCode::forwardDelete}, {Qt::Key_End, KeyCode::end}, {Qt::Key_PageDown, KeyCode::pageDown},
    {Qt::Key_Left, KeyCode::left}, {Qt::Key_Right, KeyCode::right}, {Qt::Key_Down, KeyCode::down},
};

}  // namespace

uint16_t code(const QKeyEvent& event) {
    const int key = event.key();
    // Without this test Up would fall through the table and come out as unknown.
    if (key == Qt::Key_Up) return KeyCode::up;
    for (const auto& [qt, stored] : keyTable)
        if (qt == key) return stored;
    // A key with no row, such as F1, ends here.
    return KeyCode::unknown;
}

KeyFlags flags(const QKeyEvent& event) {
    // The bits add up, so Control and Shift held together give both flags. Modifiers not tested
    // here, such as Qt's keypad flag, are dropped.
    KeyFlags out = 0;
    const auto mods = event.modifiers();
    if (mods & Qt::ShiftModifier) out |= KeyFlag::shift;
    if (mods & Qt::ControlModifier) out |= KeyFlag::control;
    if (mods & Qt::AltModifier) out |= KeyFlag::option;
    if (mods & Qt::MetaModifier) out |= KeyFlag::command;
    return out;
}

bool modifierOnly(const QKeyEvent& event) {
    // The key itself is judged, not the modifiers held with it: Control alone is true, while
    // Control+C arrives as Key_C and is false.
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    default: return false;
    }
}

int qtKey(uint16_t stored) {
    if (stored == KeyCode::up) return Qt::Key_Up;
    // Leaving Backtab out makes the tab code come back as Key_Tab whatever the order of the rows.
    // A Backtab press therefore does not survive the trip there and back; 9 gives Key_V.
    for (const auto& [qt, c] : keyTable)
        if (c == stored && qt != Qt::Key_Backtab) return qt;
    return Qt::Key_unknown;
}

}  // namespace moxel::PracticeKeys
