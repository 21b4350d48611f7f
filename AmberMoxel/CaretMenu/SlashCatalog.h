#pragma once
// The rows of the slash menu, made afresh at each opening, in this order: the slash commands of
// the switched-on packages that have a script, every template, the typed expansions of the
// packages whose expansions do not fire as they are typed (the earlier package keeps a trigger),
// and one row per installed phrasebook that switches it on ("Use the … phrasebook") or off
// ("Stop using the … phrasebook"). A row whose name (with "#" and its pick) was taken is skipped.
// The template rows can come from a `TemplateRows`, which keeps them until the templates change.
// Main thread.
#include <memory>
#include <optional>
#include <vector>

#include "Extensions/SlashEntry.h"

namespace moxel {

class ExtensionStore;
class TemplateStore;

namespace SlashCatalog {

// The template rows of the slash menu, made once and kept until any of the store's templates,
// packs, usage or sources change. The limit asked with takes part only in the cache's key.
class TemplateRows {
public:
    explicit TemplateRows(std::shared_ptr<TemplateStore> templates);
    ~TemplateRows();
    TemplateRows(const TemplateRows&) = delete;
    TemplateRows& operator=(const TemplateRows&) = delete;

    const std::vector<SlashEntry>& rows(std::optional<int> limit = std::nullopt);
    void reset() { cached_.reset(); }
    int made() const { return made_; }  // how many times the rows were made

private:
    struct Cached {
        std::optional<int> limit;
        std::vector<SlashEntry> rows;
    };
    std::shared_ptr<TemplateStore> templates_;
    int observer_ = -1;
    std::optional<Cached> cached_;
    int made_ = 0;
};

// The template rows made afresh.
std::vector<SlashEntry> templateRows(const TemplateStore& templates);

std::vector<SlashEntry> rows(const ExtensionStore& extensions, const TemplateStore* templates);
// The same with the template rows from the cache.
std::vector<SlashEntry> rows(const ExtensionStore& extensions, TemplateRows& templates);

}  // namespace SlashCatalog

}  // namespace moxel
