/*
 * Filters the picker's items by a query, then works out selection and size from the filtered list,
 * with no state between calls. chosenID, height and moved each take such a list, and moved finds
 * its start through chosenID, so a choice the query has hidden falls back to the first row before
 * the step is applied.
 */
#include "TemplateEditing/FieldInsertPopover.h"

#include <algorithm>
#include <set>

#include "Text/TemplateText.h"

namespace moxel::FieldInsertPopover {

std::vector<PickItem> shown(std::string_view query, const std::vector<std::string>& own) {
    std::vector<PickItem> out;
    for (auto& item : FieldPicker::all(own))
        if (FieldPicker::rank(item, query)) out.push_back(std::move(item));
    return out;
}

std::string chosenID(const std::vector<PickItem>& shown, const std::optional<std::string>& chosen) {
    if (chosen && std::any_of(shown.begin(), shown.end(), [&](const PickItem& i) { return i.id() == *chosen; }))
        return *chosen;
    return shown.empty() ? std::string() : shown.front().id();
}

int height(const std::vector<PickItem>& shown, const std::vector<std::string>&) {
    int total = 6;
    if (shown.empty()) return total + 40;
    if (std::any_of(shown.begin(), shown.end(), [](const PickItem& i) { return !i.isField(); })) total += 90;
    std::set<std::string> groups;
    for (const auto& item : shown)
        if (const auto* field = item.asField()) {
            groups.insert(field->group);
            total += 32;
        }
    // Blank sorts add 90 once, however many show: one blank sort and two fields of one group give
    // 6 + 90 + 64 + 26 = 186.
    return total + 26 * static_cast<int>(groups.size());
}

std::string moved(const std::vector<PickItem>& shown, const std::optional<std::string>& chosen, int step) {
    if (shown.empty()) return {};
    auto id = chosenID(shown, chosen);
    auto at = std::find_if(shown.begin(), shown.end(), [&](const PickItem& i) { return i.id() == id; }) - shown.begin();
    // With three items and the last one chosen, step 1 gives 3 and is held at 2. The early return
    // for an empty list matters here, since the upper bound would otherwise be -1.
    auto to = std::clamp<std::ptrdiff_t>(at + step, 0, static_cast<std::ptrdiff_t>(shown.size()) - 1);
    return shown[static_cast<std::size_t>(to)].id();
}

std::string blankTip(BlankKind kind) {
    if (kind == BlankKind::caret) return "Where the cursor is left once it's typed";
    return "A " + templatetext::lowercased(title(kind)) + " you fill in each time";
}

}  // namespace moxel::FieldInsertPopover
