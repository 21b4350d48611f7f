/*
 * Gathers the slash menu's rows from the extension and template stores into one list. Both `rows`
 * overloads end in the same assembly; they differ in whether the template rows are built on the
 * spot or borrowed from a `TemplateRows`, which a store change empties and the next request
 * refills. The first row to claim a key keeps it, so the order of the assembly's steps is also the
 * order of precedence.
 */
#include "CaretMenu/SlashCatalog.h"

#include <chrono>
#include <set>

#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/ExtensionOffers.h"
#include "Extensions/SlashText.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplateReading.h"
#include "Templates/Templates.h"

namespace moxel::SlashCatalog {

TemplateRows::TemplateRows(std::shared_ptr<TemplateStore> templates) : templates_(std::move(templates)) {
    // The callback holds `this`, so the destructor must unregister it. It only drops the rows, so
    // several changes in a row cost one rebuild at the next request.
    if (templates_) observer_ = templates_->observe([this](TemplateStore::Field) { cached_.reset(); });
}

TemplateRows::~TemplateRows() {
    if (templates_ && observer_ >= 0) templates_->unobserve(observer_);
}

// The reference points into the cache: a reset, a store change or a call with another limit ends
// its life.
const std::vector<SlashEntry>& TemplateRows::rows(std::optional<int> limit) {
    if (!cached_ || cached_->limit != limit) {
        cached_ = Cached{limit, templates_ ? templateRows(*templates_) : std::vector<SlashEntry>{}};
        ++made_;
    }
    return cached_->rows;
}

std::vector<SlashEntry> templateRows(const TemplateStore& templates) {
    const auto sources = templates.enabledSources();
    const bool teamFirst = templates.policy().teamWinsClashes;
    const auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    return Templates::menuEntries(Templates::ordered(sources, teamFirst), templates.usage(), now, templates.clashes(),
                                  // Blanks read as their names, never as markup.
                                  [](const Template& t) { return TemplateReading::listLabel(t); });
}

namespace {

std::vector<SlashEntry> assemble(const ExtensionStore& extensions, const std::vector<SlashEntry>& templateRows) {
    std::vector<SlashEntry> rows;
    std::set<std::string> taken;
    auto add = [&](SlashEntry row) {
        // A row "a" with pick "b" takes the key "a#b", so one name can appear once per pick.
        const std::string key = row.pick ? row.name + "#" + *row.pick : row.name;
        if (taken.insert(key).second) rows.push_back(std::move(row));
    };
    const std::vector<ExtensionPackage> enabled = extensions.enabled();
    for (const auto& package : enabled) {
        if (!extensions.scripts().count(package.id)) continue;
        for (auto& row : package.slashCommands(extensions.values(package))) add(std::move(row));
    }
    // Copied, not moved, because these rows may belong to the cache.
    for (const SlashEntry& row : templateRows) add(row);
    Abbreviation::Table expansions;
    for (const auto& package : enabled) {
        // A package that leaves this unset counts as not firing, so its expansions are listed.
        if (package.typedExpansions.value_or(false)) continue;
        for (auto& [trigger, text] : package.expansions(extensions.values(package))) expansions.emplace(trigger, text);
    }
    for (auto& row : Abbreviation::slashEntries(expansions)) add(std::move(row));
    for (const auto& book : extensions.allowedPhrasebooks()) {
        // Not being in the disabled set means on.
        const bool on = !extensions.disabled().count(book.id);
        SlashEntry row;
        row.name = ExtensionOffers::phrasebookCommand(book);
        row.title = (on ? "Stop using the " : "Use the ") + book.name + " phrasebook";
        row.active = on;
        add(std::move(row));
    }
    return rows;
}

}  // namespace

std::vector<SlashEntry> rows(const ExtensionStore& extensions, const TemplateStore* templates) {
    return assemble(extensions, templates ? templateRows(*templates) : std::vector<SlashEntry>{});
}

std::vector<SlashEntry> rows(const ExtensionStore& extensions, TemplateRows& templates) {
    return assemble(extensions, templates.rows());
}

}  // namespace moxel::SlashCatalog
