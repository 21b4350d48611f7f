#pragma once
// What the editor's Insert list shows for a search: the blank sorts and named fields that match
// it, in list order (a match never reorders), which one is drawn as chosen, how high the list
// is and how the arrow keys move the choice. Pure computation; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Templates/FieldPicker.h"

namespace moxel::FieldInsertPopover {

// Every item of FieldPicker::all(own) that FieldPicker::rank finds for `query`, in that order.
std::vector<PickItem> shown(std::string_view query, const std::vector<std::string>& own);
// `chosen` when a shown item has that id, else the first shown item's id; "" when none shows.
std::string chosenID(const std::vector<PickItem>& shown, const std::optional<std::string>& chosen);
// The list's height: 6, 40 more with no item, 90 more with any blank sort, 26 per group of the
// shown fields and 32 per field.
int height(const std::vector<PickItem>& shown, const std::vector<std::string>& own);
// The id `step` items on from the chosen one, held at the list's ends; "" when none shows.
std::string moved(const std::vector<PickItem>& shown, const std::optional<std::string>& chosen, int step);
// A blank sort's tooltip: "Where the cursor is left once it's typed" for the caret, else
// "A " + its title in lower case + " you fill in each time".
std::string blankTip(BlankKind kind);

}  // namespace moxel::FieldInsertPopover
