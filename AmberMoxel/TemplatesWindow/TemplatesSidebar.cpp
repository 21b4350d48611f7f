/*
 * Builds the sidebar as a flat list of rows from the store and gives scopes and rows a text form.
 * `rows` sets the display order through the helpers `place` and `heading`. The names in
 * `kindNames` serve both directions, from kind to text and back, and `scopeText` and a row's
 * identity are built on them, so changing a name changes what every one of these yields.
 */
#include "TemplatesWindow/TemplatesSidebar.h"

#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplatePack.h"

namespace moxel {

namespace {

// A new scope kind needs an entry here: without one `kindName` falls back to "all" and `kindNamed`
// can't find it.
const std::vector<std::pair<TemplateScope::Kind, const char*>>& kindNames() {
    static const std::vector<std::pair<TemplateScope::Kind, const char*>> names{
        {TemplateScope::Kind::all, "all"},         {TemplateScope::Kind::uncategorised, "uncategorised"},
        {TemplateScope::Kind::library, "library"}, {TemplateScope::Kind::me, "me"},
        {TemplateScope::Kind::unused, "unused"},   {TemplateScope::Kind::category, "category"},
        {TemplateScope::Kind::pack, "pack"},       {TemplateScope::Kind::team, "team"},
        {TemplateScope::Kind::free, "free"}};
    return names;
}

SidebarRow place(TemplateScope::Kind kind, std::string name, std::string title, std::string symbol,
                 std::optional<int64_t> count) {
    SidebarRow row;
    row.kind = SidebarRow::Kind::place;
    row.scope = TemplateScope{kind, std::move(name)};
    row.title = std::move(title);
    row.symbol = std::move(symbol);
    row.count = count;
    return row;
}

SidebarRow heading(std::string title, SidebarRow::Mark mark, std::optional<std::string> note = std::nullopt) {
    SidebarRow row;
    row.kind = SidebarRow::Kind::heading;
    row.title = std::move(title);
    row.mark = mark;
    row.note = std::move(note);
    return row;
}

}  // namespace

std::string TemplatesSidebar::kindName(TemplateScope::Kind kind) {
    for (const auto& [k, name] : kindNames())
        if (k == kind) return name;
    return "all";
}

std::optional<TemplateScope::Kind> TemplatesSidebar::kindNamed(const std::string& name) {
    for (const auto& [k, n] : kindNames())
        if (name == n) return k;
    return std::nullopt;
}

// Adds the name for the kinds that need one to be told apart; for the others the kind says it all.
std::string TemplatesSidebar::scopeText(const TemplateScope& scope) {
    std::string text = kindName(scope.kind);
    switch (scope.kind) {
    case TemplateScope::Kind::category:
    case TemplateScope::Kind::pack:
    case TemplateScope::Kind::team:
    case TemplateScope::Kind::free: return text + " " + scope.name;
    default: return text;
    }
}

std::string SidebarRow::identity() const {
    switch (kind) {
    case Kind::place: return "place " + TemplatesSidebar::scopeText(scope);
    // The company's heading may carry the title of another heading: its mark keeps it apart.
    case Kind::heading: return std::string(mark == Mark::company ? "company heading " : "heading ") + title;
    case Kind::newCategory: return "new category";
    case Kind::browse: return "browse";
    }
    // Reached only by a value outside the enum, as each kind returns above.
    return {};
}

std::string SidebarRow::spoken() const {
    // Rows without a count, such as "Your details", are read by title alone.
    if (!count) return title;
    return title + ", " + std::to_string(*count) + " template" + (*count == 1 ? "" : "s");
}

std::vector<SidebarRow> TemplatesSidebar::rows(TemplateStore& store, bool writable, const std::string& company) {
    using K = TemplateScope::Kind;
    std::vector<SidebarRow> rows;
    rows.push_back(place(K::all, "", "All yours", "tray", int64_t(store.mine().templates.size())));
    rows.push_back(place(K::me, "", "Your details", "person", std::nullopt));
    const auto unused = store.unused();
    // Left out when empty, unlike "All yours", which stays even at 0.
    if (!unused.empty()) rows.push_back(place(K::unused, "", "Not used in 90 days", "moon", int64_t(unused.size())));

    const auto& index = store.categories();
    std::vector<SidebarRow> yours;
    for (const auto& name : index.names) {
        // Groups are keyed by the folded name, while `names` holds the name as shown. A category
        // without a group counts 0 and still gets its row.
        auto group = index.groups.find(TemplatePack::fold(name));
        yours.push_back(place(K::category, name, name, "folder",
                              int64_t(group == index.groups.end() ? 0 : group->second.size())));
    }
    // Shown only beside real categories; without any, "All yours" already lists the same
    // templates.
    if (!index.loose.empty() && !index.names.empty())
        yours.push_back(place(K::uncategorised, "", "Uncategorised", "questionmark.folder", int64_t(index.loose.size())));
    // `yours` is gathered first because the heading depends on it: a user who may not write sees
    // it only when there are rows to put under it.
    if (writable || !yours.empty()) rows.push_back(heading("Yours", SidebarRow::Mark::copper));
    rows.insert(rows.end(), yours.begin(), yours.end());
    if (writable) {
        SidebarRow add;
        add.kind = SidebarRow::Kind::newCategory;
        rows.push_back(add);
    }

    // No team packs, no company heading; the library's heading and its browse link below are there
    // in any case.
    if (!store.team().empty()) {
        rows.push_back(heading(company, SidebarRow::Mark::company, "read-only"));
        for (const auto& pack : store.team())
            rows.push_back(place(K::team, pack.id, pack.name, "person.2", int64_t(pack.templates.size())));
    }
    rows.push_back(heading("Library", SidebarRow::Mark::grey));
    for (const auto& pack : store.packs())
        rows.push_back(place(K::pack, pack.id, pack.name, "shippingbox", int64_t(pack.templates.size())));
    SidebarRow browse;
    browse.kind = SidebarRow::Kind::browse;
    rows.push_back(browse);
    return rows;
}

}  // namespace moxel
