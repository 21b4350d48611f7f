/*
 * Builds one sorted list of the Settings rows from the two macro tables and answers lookups in it.
 * `all` expands the tables once, drops entries without a title and sorts the rest; `of`, `named`
 * and `drawnBy` then search that list. The pointers they return lead into it, so nothing is copied
 * and the list must stay unchanged after it is built.
 */
#include "Settings/SettingRows.h"

#include <algorithm>

#include "Settings/SettingsTable.h"

namespace moxel {

std::string SettingRow::titleFor(std::string_view company) const {
    std::string text = title;
    constexpr std::string_view mark = "{company}";
    // Only the first mark is replaced, and a title without one is returned as it is.
    if (auto at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), company);
    return text;
}

std::vector<std::string> SettingRow::otherNames() const {
    std::vector<std::string> out;
    std::string_view rest = words;
    // Each pass takes the text up to the next bar, so "Dark mode|Light mode|Theme" gives three
    // names. Without a bar, `substr(0, npos)` takes all that is left and the loop ends. Empty
    // `words` gives no names, and a bar at the very end adds no empty one.
    while (!rest.empty()) {
        auto bar = rest.find('|');
        out.emplace_back(rest.substr(0, bar));
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    return out;
}

namespace SettingRows {

const std::vector<Declared>& all() {
    // A function-local static is initialised once, on the first call, even when threads race to
    // it. Being const, the vector never reallocates afterwards, which keeps the pointers handed
    // out by the lookups below valid.
    static const std::vector<Declared> rows = [] {
        using enum SettingsSection;
        std::vector<Declared> out{
#define MOXEL_SETTING_ROW(name, Name, Type, key, fallback, Codec, forcing, signal, row) {#name, key, row},
            MOXEL_SETTINGS(MOXEL_SETTING_ROW)
#undef MOXEL_SETTING_ROW
#define MOXEL_ROW_ONLY(name, row) {#name, "", row},
            MOXEL_SETTING_ROWS(MOXEL_ROW_ONLY)
#undef MOXEL_ROW_ONLY
        };
        // Settings declared with `noRow` have an empty title and go here, so
        // `named("tabHintDelay")` finds nothing although that setting exists.
        std::erase_if(out, [](const Declared& d) { return !d.row.shown(); });
        // Sections follow the order of their enumerators, then `place` decides across both tables:
        // in the general section `login` (10) comes before `hideDockIcon` (20) and `appearance`
        // (30). Equal places keep the order of expansion, settings before rows without one.
        std::stable_sort(out.begin(), out.end(), [](const Declared& a, const Declared& b) {
            if (a.row.section != b.row.section) return int(a.row.section) < int(b.row.section);
            return a.row.place < b.row.place;
        });
        return out;
    }();
    return rows;
}

std::vector<const Declared*> of(SettingsSection section) {
    std::vector<const Declared*> out;
    for (const auto& d : all())
        if (d.row.section == section) out.push_back(&d);
    return out;
}

// The comparison is by text and exact. A name declared in both tables would give the row that
// sorts first, so names should be unique across the two.
const Declared* named(std::string_view name) {
    for (const auto& d : all())
        if (name == d.name) return &d;
    return nullptr;
}

// Filters the result of `of`, so the switches keep their order by place. For the privacy section
// and "Context" it gives `useClipboardContext` (20), then `useNearbyText` (30).
std::vector<const Declared*> drawnBy(SettingsSection section, std::string_view group) {
    std::vector<const Declared*> out;
    for (const auto* d : of(section))
        if (d->row.byGroup && group == d->row.group) out.push_back(d);
    return out;
}

}  // namespace SettingRows
}  // namespace moxel
