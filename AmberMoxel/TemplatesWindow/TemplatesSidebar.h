#pragma once
// The rows of the Templates tab's sidebar, in display order: the user's places (all, their
// details, not used lately), their categories under "Yours", the company's team packs, the
// learned packs under "Library" and the library link. Derived from the store on every call.
// Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "AppState/Destination.h"
#include "TemplateStore/TeamLink.h"

namespace moxel {

class TemplateStore;

struct SidebarRow {
    enum class Kind { place, heading, newCategory, browse };
    enum class Mark { none, company, copper, grey };
    Kind kind = Kind::place;
    TemplateScope scope;            // place
    std::string title;              // place, heading
    std::string symbol;             // place
    std::optional<int64_t> count;   // place
    Mark mark = Mark::none;         // heading
    std::optional<std::string> note;  // heading
    bool operator==(const SidebarRow&) const = default;

    // A text that tells every row apart.
    std::string identity() const;
    // What a screen reader says for a place: "Work, 3 templates".
    std::string spoken() const;
};

namespace TemplatesSidebar {

// `writable`: the company policy lets the user keep templates of their own; `company`: the
// company's name for the team heading.
std::vector<SidebarRow> rows(TemplateStore& store, bool writable, const std::string& company);

// A scope as text ("category Sales", "all"), the same for equal scopes only.
std::string scopeText(const TemplateScope& scope);
std::string kindName(TemplateScope::Kind kind);
std::optional<TemplateScope::Kind> kindNamed(const std::string& name);

}  // namespace TemplatesSidebar

}  // namespace moxel
