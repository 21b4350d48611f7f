/*
 * Turns a pointer-shape name into a description of what to draw, without drawing it. The fixed
 * name sets are tried first and lead to cursor theme names; any other name must pass the symbol
 * test before its icon is looked up. The sets and the theme table are built on first use and stay
 * constant, and each name in the sets needs a row in the table, or make answers nothing for it.
 */
#include "Platform/ExtensionCursor.h"
#include "Platform/ExtensionCursorMake.h"

#include <map>

#include "Platform/SmallSeams.h"

namespace moxel::ExtensionCursor {

const std::set<std::string>& system() {
    static const std::set<std::string> names = {
        "arrow",    "iBeam",    "iBeamVertical",  "crosshair", "pointingHand", "openHand", "closedHand",
        "operationNotAllowed", "disappearingItem", "dragCopy", "dragLink", "contextualMenu", "wait"};
    return names;
}

const std::set<std::string>& newer() {
    static const std::set<std::string> names = {"zoomIn", "zoomOut", "columnResize", "rowResize"};
    return names;
}

// Compares bytes directly, so the locale has no say. "star.fill" passes, while "Star", "2x" and
// ".a" fail on their first character.
bool isSymbolName(std::string_view name) {
    if (name.empty() || name.size() > 40) return false;
    if (name.front() < 'a' || name.front() > 'z') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

namespace {

// The cursor theme's names of each standard and newer shape: the freedesktop (CSS) name first,
// then the older X cursor font and theme names that themes still ship.
const std::map<std::string, std::vector<std::string>>& themeNames() {
    // Order matters within a row: iBeamVertical, for instance, falls back to the horizontal text
    // shapes only after "vertical-text".
    static const std::map<std::string, std::vector<std::string>> names = {
        {"arrow", {"default", "left_ptr", "arrow"}},
        {"iBeam", {"text", "xterm", "ibeam"}},
        {"iBeamVertical", {"vertical-text", "text", "xterm"}},
        {"crosshair", {"crosshair", "cross", "tcross"}},
        {"pointingHand", {"pointer", "hand2", "pointing_hand"}},
        {"openHand", {"grab", "openhand", "hand1"}},
        {"closedHand", {"grabbing", "closedhand", "fleur"}},
        {"operationNotAllowed", {"not-allowed", "crossed_circle", "forbidden"}},
        {"disappearingItem", {"no-drop", "dnd-no-drop", "pirate"}},
        {"dragCopy", {"copy", "dnd-copy"}},
        {"dragLink", {"alias", "dnd-link", "link"}},
        {"contextualMenu", {"context-menu"}},
        // An arrow with a busy sign: the pointer still clicks.
        {"wait", {"progress", "left_ptr_watch", "half-busy", "watch"}},
        {"zoomIn", {"zoom-in"}},
        {"zoomOut", {"zoom-out"}},
        {"columnResize", {"col-resize", "sb_h_double_arrow", "split_h"}},
        {"rowResize", {"row-resize", "sb_v_double_arrow", "split_v"}},
    };
    return names;
}

// The icon is left 28 - 2 × 4 = 20 points a side, and the hot spot falls at 28 / 2 = 14.
constexpr int symbolCanvas = 28;
constexpr int symbolInset = 4;

}  // namespace

std::optional<Made> make(const std::string& name, const Cursors& cursors) {
    // Must come before the symbol test: "wait" and "crosshair" are also well-formed symbol names
    // and would otherwise be looked up as icons.
    if (system().contains(name) || newer().contains(name)) {
        auto found = themeNames().find(name);
        if (found == themeNames().end()) return std::nullopt;
        return Made{found->second, std::nullopt, 0, 0, 0, 0};
    }
    // Keeps names with other characters, such as "/", from reaching the icon lookup.
    if (!isSymbolName(name)) return std::nullopt;
    auto icon = cursors.symbolImage(name);
    if (!icon) return std::nullopt;
    return Made{{}, std::move(*icon), symbolCanvas, symbolInset, symbolCanvas / 2, symbolCanvas / 2};
}

}  // namespace moxel::ExtensionCursor
