// Where each pack comes from, which packs are in use and in which order they win, the typed
// trigger look-up with the user's picks, and learning, updating and unlearning packs.
#include <algorithm>

#include "Errors/ExtensionError.h"
#include "Library/ExtensionRegistry.h"
#include "TemplateStore/TemplateFiles.h"
#include "TemplateStore/TemplateStore.h"
#include "Text/TemplateText.h"

namespace moxel {

// The order of the tests matters. An ID starting with "team." is not enough: the pack must equal
// one in team_, contents included. Otherwise it falls through to its recorded source, and to
// community when nothing is recorded.
TemplateSource TemplateStore::source(const TemplatePack& pack) const {
    if (pack.isMine()) return TemplateSource::mine;
    if (pack.id.rfind("team.", 0) == 0 && std::find(team_.begin(), team_.end(), pack) != team_.end())
        return TemplateSource::team;
    auto it = sources_.find(pack.id);
    return it == sources_.end() ? TemplateSource::community : it->second;
}

// Own pack first, then the team packs, then the learned ones. The team packs are added whatever
// the policy says; the others depend on its switches.
std::vector<SourcedPack> TemplateStore::enabledSources() const {
    CompanyPolicy p = policy();
    std::vector<SourcedPack> out;
    if (p.personalTemplates) out.push_back({mine_, TemplateSource::mine});
    for (const auto& t : team_) out.push_back({t, TemplateSource::team});
    for (const auto& pack : packs_) {
        TemplateSource s = source(pack);
        bool allowed = false;
        switch (s) {
        case TemplateSource::team: allowed = true; break;
        case TemplateSource::mine: allowed = p.personalTemplates; break;
        case TemplateSource::library: allowed = p.libraryTemplates; break;
        case TemplateSource::community:
            // A pack noted in fromLibrary_ needs both switches. With communityTemplates on and
            // communityExtensions off, such a pack is left out while other community packs stay in
            // use.
            allowed = p.communityTemplates && (!fromLibrary_.count(pack.id) || p.communityExtensions);
            break;
        }
        if (allowed) out.push_back({pack, s});
    }
    return out;
}

// Computed on first use and then kept, which is why a const method writes to the cache. Whatever
// changes the packs or the policy has to empty clashCache_, or the old clashes keep being
// returned.
const Templates::Clashes& TemplateStore::clashes() const {
    auto* self = const_cast<TemplateStore*>(this);
    if (!clashCache_) self->clashCache_ = Templates::clashes(enabledSources(), policy().teamWinsClashes);
    return *clashCache_;
}

Templates::Picks TemplateStore::picked() const { return Templates::picks(picks_, clashes()); }

// Holds one template per trigger: picking again for the same trigger replaces the earlier choice.
void TemplateStore::pick(const std::string& templateID, const std::string& trigger) {
    auto picks = picks_;
    picks[trigger] = templateID;
    setPicks(std::move(picks));
    changed();
}

// Looks for the user's pick first and for the first match in winning order second. Only the typed
// text is lowercased, so stored triggers have to be lowercase to match.
std::optional<TemplateStore::Expansion> TemplateStore::expanding(const std::string& typed) const {
    std::string trigger = templatetext::lowercased(typed);
    auto order = Templates::ordered(enabledSources(), policy().teamWinsClashes);
    auto picks = picked();
    // A pick is found by template ID among the packs in use. If its pack has been unlearned or is
    // held back by the policy, the search simply goes on below.
    if (auto pick = picks.find(trigger); pick != picks.end()) {
        for (const auto& pack : order) {
            for (const auto& t : pack.templates) {
                if (t.id == pick->second) return Expansion{t, pack};
            }
        }
    }
    for (const auto& pack : order) {
        for (const auto& t : pack.templates) {
            if (t.trigger == trigger) return Expansion{t, pack};
        }
    }
    return std::nullopt;
}

// The number of templates left out: 14 recorded and 5 held gives 9. The result is never zero, so
// having a value at all means the pack is only partly known.
std::optional<int64_t> TemplateStore::untaught(const TemplatePack& pack) const {
    auto it = partial_.find(pack.id);
    if (it == partial_.end() || static_cast<int64_t>(pack.templates.size()) >= it->second) return std::nullopt;
    return it->second - static_cast<int64_t>(pack.templates.size());
}

TemplatePack TemplateStore::part(const TemplatePack& pack, const std::optional<TemplatePack>& known, bool partly,
                                 const Part& part) {
    switch (part.kind) {
    case PartKind::whole: return pack;
    case PartKind::known: {
        // Nothing to narrow down to: a pack not known yet, or known in full, is taken whole.
        if (!known || !partly) return pack;
        std::set<std::string> ids;
        for (const auto& t : known->templates) ids.insert(t.id);
        auto kept = pack.keeping(ids);
        if (!kept)
            throw ExtensionError::invalid("None of the templates Moxel knows from " + pack.name +
                                          " are in its new version.");
        return *kept;
    }
    case PartKind::templates: {
        // A pack known in full stays full, even when the link names only a few templates.
        if (known && !partly) return pack;
        std::set<std::string> ids(part.ids.begin(), part.ids.end());
        // Picks add to what is there. Knowing a and b and picking c keeps a, b and c, as far as
        // the new version still has them.
        if (known) {
            for (const auto& t : known->templates) ids.insert(t.id);
        }
        auto kept = pack.keeping(ids);
        if (!kept) throw ExtensionError::invalid("None of the templates the link picked are in " + pack.name + ".");
        return *kept;
    }
    }
    return pack;
}

// Both kinds of refusal come before anything is written and reach the caller as exceptions. The
// flag in the result tells an update of a known pack from a first learning.
TemplateStore::Learned TemplateStore::install(const std::string& data, TemplateSource given, const Part& wanted) {
    TemplatePack pack = TemplatePack::decode(data);
    if (pack.isMine() || given == TemplateSource::mine)
        throw ExtensionError::invalid("That is not a pack Moxel can learn.");
    if (pack.id.rfind("team.", 0) == 0 || given == TemplateSource::team)
        throw ExtensionError::invalid("Packs named team. come from your company's administrator.");
    std::optional<TemplatePack> known;
    for (const auto& p : packs_) {
        if (p.id == pack.id) {
            known = p;
            break;
        }
    }
    // Has to be worked out before partial_ is changed below, since untaught() reads it.
    bool partly = known && untaught(*known).has_value();
    TemplatePack taken = part(pack, known, partly, wanted);
    std::string bytes = taken == pack ? data : taken.encoded();
    // Written before partial_ and sources_ change, so an exception here leaves both as they were.
    writePack(bytes, pack.id);
    auto partial = partial_;
    // The count recorded is that of the full pack, not of the part taken: 3 templates out of 12
    // record 12.
    if (taken.templates.size() < pack.templates.size()) partial[pack.id] = static_cast<int64_t>(pack.templates.size());
    else partial.erase(pack.id);
    setPartial(std::move(partial));
    auto sources = sources_;
    sources[pack.id] = given;
    setSources(std::move(sources));
    writeState();
    if (onEdit) onEdit();
    load();
    return Learned{taken, known.has_value()};
}

// Sets or clears the mark that enabledSources() tests for community packs. The pack's file and its
// entry in sources_ are not touched.
void TemplateStore::noteInstalled(const std::string& id, bool library) {
    auto set = fromLibrary_;
    if (library) set.insert(id);
    else set.erase(id);
    setFromLibrary(std::move(set));
    writeState();
    changed();
}

void TemplateStore::remove(const std::string& id) {
    // The ID becomes part of a file name, so it is checked before the path is built. If the file
    // can't be removed, all records stay as they are.
    if (!TemplatePack::isValidID(id) || !TemplateFiles::remove(root() / "Templates" / (id + ".json"))) {
        if (onError) onError("Could not unlearn that pack.");
        return;
    }
    auto sources = sources_;
    sources.erase(id);
    setSources(std::move(sources));
    auto library = fromLibrary_;
    library.erase(id);
    setFromLibrary(std::move(library));
    // The full count has to go too: left behind, it could make a pack learned later under the same
    // ID look partly known.
    auto partial = partial_;
    partial.erase(id);
    setPartial(std::move(partial));
    writeState();
    if (onEdit) onEdit();
    load();
}

// A fully known pack answers true whatever templates are asked for. For a partly known one, a
// missing list means the whole pack and gives false, while a list needs each of its IDs present;
// an empty list therefore gives true.
bool TemplateStore::knows(const std::string& packID, const std::optional<std::vector<std::string>>& templates) const {
    auto pack = std::find_if(packs_.begin(), packs_.end(), [&](const TemplatePack& p) { return p.id == packID; });
    if (pack == packs_.end()) return false;
    auto full = partial_.find(packID);
    bool partly = full != partial_.end() && full->second > static_cast<int64_t>(pack->templates.size());
    if (!partly) return true;
    if (!templates) return false;
    return std::all_of(templates->begin(), templates->end(), [&](const std::string& id) {
        return std::any_of(pack->templates.begin(), pack->templates.end(), [&](const Template& t) { return t.id == id; });
    });
}

// Team packs are searched first and settle the matter: if copying from them is off, the answer is
// none even when a learned pack has the same template. Any learned pack gives library, whatever
// its recorded source.
std::optional<TemplateSource> TemplateStore::copySource(const Template& t) const {
    CompanyPolicy p = policy();
    for (const auto& pack : team_) {
        for (const auto& x : pack.templates) {
            if (x.id == t.id) {
                if (p.personalTemplates && p.copyTeamTemplates) return TemplateSource::team;
                return std::nullopt;
            }
        }
    }
    if (!p.personalTemplates) return std::nullopt;
    for (const auto& pack : packs_) {
        for (const auto& x : pack.templates) {
            if (x.id == t.id) return TemplateSource::library;
        }
    }
    return std::nullopt;
}

}  // namespace moxel
