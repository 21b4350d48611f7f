#pragma once
// What the shell draws at the pointer for a pointer shape an extension script asked for.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace moxel {
class Cursors;
}

namespace moxel::ExtensionCursor {

// The picture of an accepted pointer shape. A standard or newer shape is a cursor of the
// desktop's cursor theme, which brings its own image and hot spot: `themeNames` lists the
// theme's names for it, best first (the first one the theme holds is drawn). A symbol is its
// icon file (`icon`) drawn into a square canvas of `canvas` points, filling the canvas inset by
// `inset` on every side, with the hot spot at (`hotX`, `hotY`) from the canvas's top left.
struct Made {
    std::vector<std::string> themeNames;
    std::optional<std::filesystem::path> icon;
    int canvas = 0;
    int inset = 0;
    int hotX = 0;
    int hotY = 0;
    bool operator==(const Made&) const = default;
};

// The picture for a pointer-shape name, or nothing for a name that is neither a standard or
// newer shape nor a symbol name whose icon `cursors` finds. Symbols are drawn 28 × 28 points,
// inset by 4, with the hot spot at the centre. No side effects.
std::optional<Made> make(const std::string& name, const Cursors& cursors);

}  // namespace moxel::ExtensionCursor
