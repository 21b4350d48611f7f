#pragma once
// The window the action menu is drawn in, as the selection menu controller uses it: shown with
// the rows, the chosen row, the typed query with its grey guess, the breadcrumb of a drilled
// action and the line saying what the actions apply to, placed once against the selection and
// kept there until hidden. It never takes the keyboard; a mouse pick of a row is reported
// through `onSelect`. ActionMenuPanel is the real one.
//
// Main thread only. Rectangles in top-left screen coordinates.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "Selection/ActionMenu.h"

namespace moxel {

struct ActionCard {
    std::vector<ActionMenu::Row> rows;
    int index = 0;
    std::string query;
    std::optional<std::string> guess;
    std::optional<std::string> crumb;
    std::string scope;
    bool operator==(const ActionCard&) const = default;
};

class ActionPanel {
public:
    virtual ~ActionPanel() = default;
    // Draws the card and places it against `anchor` (the place is kept until `hide`); false when
    // no place was found.
    virtual bool show(const ActionCard& card, const Rect& anchor) = 0;
    // Forgets the place and hides the panel (kept for the next show).
    virtual void hide() = 0;
    virtual bool visible() const = 0;

    std::function<void(int index)> onSelect;
};

}  // namespace moxel
