#pragma once
// Folding two copies of the writer's templates into one (a synced folder seen from two
// computers, conflict copies the sync tool leaves), and the record of learned packs' origins
// that travels with them ("TemplateState.json"). Pure functions of values; any thread.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Templates/Templates.h"

namespace moxel::TemplateSync {

struct State {
    std::vector<std::string> disabled;
    std::map<std::string, TemplateSource> sources;
    std::vector<std::string> fromLibrary;
    std::map<std::string, int64_t> partial;
    // Own templates deleted on some computer (id → when), so that a conflict copy or another
    // computer's older copy does not bring them back.
    std::map<std::string, std::string> deleted;

    bool operator==(const State&) const = default;

    // All five keys, compactly.
    std::string encoded() const;
    // Every key optional; an unknown source word drops its entry; a "partial" of another shape
    // reads as empty; any other wrong shape fails (nothing).
    static std::optional<State> decode(const std::string& bytes);
};

// True when `a`'s update stamp is later than `b`'s (an unstamped copy is never newer).
bool isNewer(const Template& a, const Template& b);

// Two copies of the own pack: every field but the templates and categories from `mine`; same ids
// resolved by stamp, triggers made unique (the newer copy keeps a shared trigger), categories
// united. Nothing is deleted.
TemplatePack merge(const TemplatePack& mine, const TemplatePack& other);
// The same, dropping templates deleted (id → stamp) at or after their own update stamp.
TemplatePack merge(const TemplatePack& mine, const TemplatePack& other, const std::map<std::string, std::string>& deleted);

// A merged own pack cut to what a pack may hold (300 templates, 40 categories), with what was
// left out and the sentence that says so.
struct Capped {
    TemplatePack pack;
    std::vector<std::string> leftOut;            // triggers
    std::vector<std::string> leftOutCategories;  // names
    std::optional<std::string> sentence() const;
};
Capped capped(const TemplatePack& merged);

// Two lists of learned packs: one pack per id, the newer version winning, sorted by id.
std::vector<TemplatePack> merge(const std::vector<TemplatePack>& packs, const std::vector<TemplatePack>& with);

}  // namespace moxel::TemplateSync
