/*
 * Decides which template answers to a trigger when several packs hold it, and builds the tables,
 * labels and menu rows that follow from that choice. Packs are first put in order of source; the
 * lookups then let the first pack holding a trigger win, so they depend on that order. Where
 * templates of the same winning source share a trigger, a clash is recorded, and a saved pick by
 * template id settles it. Usage records feed the menu weights and the test for unused templates.
 * The remaining helpers compare texts by their words and suggest triggers from titles.
 */
#include "Templates/Templates.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/JSONText.h"
#include "Text/VersionOrder.h"
#include "Templates/MomentSource.h"
#include "Text/TemplateText.h"

namespace moxel {

// These words are written to saved state and read back through templateSource, so changing one
// makes entries already saved under it unreadable.
std::string rawValue(TemplateSource source) {
    switch (source) {
    case TemplateSource::mine: return "mine";
    case TemplateSource::team: return "team";
    case TemplateSource::library: return "library";
    case TemplateSource::community: return "community";
    }
    return "community";
}

std::optional<TemplateSource> templateSource(const std::string& raw) {
    // A new source must be added to this list as well as to rawValue, or its word would be written
    // but not recognised on reading.
    for (auto s : {TemplateSource::mine, TemplateSource::team, TemplateSource::library, TemplateSource::community}) {
        if (rawValue(s) == raw) return s;
    }
    return std::nullopt;
}

std::string label(TemplateSource source) {
    switch (source) {
    case TemplateSource::mine: return "Yours";
    case TemplateSource::team: return "Team";
    case TemplateSource::library: return "Library";
    case TemplateSource::community: return "Community";
    }
    return "Community";
}

// Lower ranks win. Apart from a team put first, precedence is the numeric order of the
// enumerators, so reordering them changes which pack answers to a trigger.
int rank(TemplateSource source, bool teamFirst) {
    if (source == TemplateSource::team && teamFirst) return -1;
    return static_cast<int>(source);
}

TemplateUsage TemplateUsage::used(Date when) const { return TemplateUsage{count + 1, when}; }

// Frequency grows by logarithm while recency adds at most 2 and fades over weeks. Three uses, the
// last 14 days ago, give ln 4 + 2/e, about 1.39 + 0.74 = 2.12. A last use in the future counts as
// just now.
double TemplateUsage::weight(Date now) const {
    double days = std::chrono::duration<double>(now - last).count() / 86400.0;
    double recency = days >= 0 ? 2.0 * std::exp(-days / 14.0) : 2.0;
    if (std::isnan(days)) recency = 2.0;
    return std::log(static_cast<double>(count) + 1.0) + recency;
}

namespace {

constexpr double referenceDate = 978307200.0;  // 2001-01-01 00:00:00 UTC, in seconds since 1970

}  // namespace

// Last use is stored in seconds since 2001, not 1970, and decodeUsage adds the same offset back; a
// use one minute into 2001 is stored as 60. Both sides must change together.
std::string encodeUsage(const std::map<std::string, TemplateUsage>& usage) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [id, u] : usage)
        out[id] = {{"count", u.count}, {"last", secondsSince1970(u.last) - referenceDate}};
    return JSONText::print(out);
}

// One malformed entry fails the whole record, so no partly read usage is returned.
std::optional<std::map<std::string, TemplateUsage>> decodeUsage(const std::string& data) {
    try {
        auto root = JSONText::parse(data);
        if (!root.is_object()) return std::nullopt;
        std::map<std::string, TemplateUsage> out;
        for (const auto& [id, value] : root.items()) {
            if (!value.is_object()) return std::nullopt;
            auto count = value.find("count");
            auto last = value.find("last");
            if (count == value.end() || last == value.end() || !count->is_number_integer() || !last->is_number())
                return std::nullopt;
            out[id] = TemplateUsage{count->get<int64_t>(), dateFromSeconds(last->get<double>() + referenceDate)};
        }
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace Templates {

std::vector<TemplatePack> ordered(const std::vector<SourcedPack>& packs, bool teamFirst) {
    std::vector<SourcedPack> sorted = packs;
    // The sort must be stable: packs of the same source keep their given order, and that order
    // decides which of them wins later.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const SourcedPack& a, const SourcedPack& b) {
        return rank(a.source, teamFirst) < rank(b.source, teamFirst);
    });
    std::vector<TemplatePack> out;
    out.reserve(sorted.size());
    for (auto& s : sorted) out.push_back(std::move(s.pack));
    return out;
}

// The first pass finds the best-ranked source for each trigger, the second gathers the templates
// of that source alone, and the last keeps triggers with two or more holders. A trigger in an own
// pack and a library pack is thus no clash, while two team templates with different ids are one if
// team is the winning source.
Clashes clashes(const std::vector<SourcedPack>& packs, bool teamFirst) {
    std::map<std::string, TemplateSource> winner;
    for (const auto& entry : packs) {
        for (const auto& t : entry.pack.templates) {
            auto it = winner.find(t.trigger);
            if (it == winner.end()) winner.emplace(t.trigger, entry.source);
            else if (rank(entry.source, teamFirst) < rank(it->second, teamFirst)) it->second = entry.source;
        }
    }
    Clashes all;
    for (const auto& entry : packs) {
        for (const auto& t : entry.pack.templates) {
            if (winner[t.trigger] != entry.source) continue;
            auto& holders = all[t.trigger];
            // The same template id met again, in another pack for instance, is not a second
            // holder.
            bool held = std::any_of(holders.begin(), holders.end(), [&](const Holder& h) { return h.template_.id == t.id; });
            if (!held) holders.push_back(Holder{t, entry.pack.name});
        }
    }
    Clashes out;
    for (auto& [trigger, holders] : all) {
        if (holders.size() >= 2) out.emplace(trigger, std::move(holders));
    }
    return out;
}

// Drops saved picks that no longer apply, either because the trigger has stopped clashing or
// because the picked template is not among its holders.
Picks picks(const Picks& saved, const Clashes& clashes) {
    Picks out;
    for (const auto& [trigger, id] : saved) {
        auto it = clashes.find(trigger);
        if (it == clashes.end()) continue;
        if (std::any_of(it->second.begin(), it->second.end(), [&, &id = id](const Holder& h) { return h.template_.id == id; }))
            out.emplace(trigger, id);
    }
    return out;
}

// Picked templates are written first; emplace in the second pass leaves them alone and fills the
// other triggers from the first pack that has them. A pick whose template is not in these packs
// therefore falls back to that first one.
std::map<std::string, std::string> table(const std::vector<TemplatePack>& packs, const Picks& picks) {
    std::map<std::string, std::string> out;
    for (const auto& pack : packs) {
        for (const auto& t : pack.templates) {
            auto pick = picks.find(t.trigger);
            if (pick != picks.end() && pick->second == t.id) out[t.trigger] = t.text;
        }
    }
    for (const auto& pack : packs) {
        for (const auto& t : pack.templates) out.emplace(t.trigger, t.text);
    }
    return out;
}

std::vector<SlashEntry> menuEntries(const std::vector<TemplatePack>& packs,
                                    const std::map<std::string, TemplateUsage>& usage, Date now,
                                    const Clashes& clashes, const std::function<std::string(const Template&)>& label) {
    std::vector<SlashEntry> rows;
    std::set<std::string> keys;
    for (const auto& pack : packs) {
        for (const auto& t : pack.templates) {
            auto clash = clashes.find(t.trigger);
            std::string key = t.trigger;
            // A clashing trigger gets a row per holder, keyed by trigger and id, and templates
            // outside the clash are skipped. Otherwise the trigger alone is the key, so only its
            // first template in pack order is shown.
            if (clash != clashes.end()) {
                bool holds = std::any_of(clash->second.begin(), clash->second.end(),
                                         [&](const Holder& h) { return h.template_.id == t.id; });
                if (!holds) continue;
                key = t.trigger + "#" + t.id;
            }
            if (!keys.insert(key).second) continue;
            SlashEntry row;
            row.name = "~" + t.trigger;
            row.title = label ? label(t) : t.label();
            // Rows of a clash share the same name, so the pack name stands here to tell them
            // apart.
            row.usage = clash != clashes.end() ? std::optional<std::string>(pack.name) : t.category;
            std::string search;
            for (const auto* piece : {&t.title, &t.when, &t.category}) {
                if (!*piece) continue;
                if (!search.empty()) search += ' ';
                search += **piece;
            }
            row.search = SlashMenu::searchable(search);
            auto chars = templatetext::characters(t.text);
            row.text = SlashMenu::searchable(templatetext::joined(chars, 0, std::min<std::size_t>(400, chars.size())));
            auto used = usage.find(t.id);
            // Zero puts an unused template below a used one, whose weight is at least ln 2 from a
            // single use.
            row.weight = used == usage.end() ? 0 : used->second.weight(now);
            if (clash != clashes.end()) row.pick = t.id;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::map<std::string, std::string> labels(const std::vector<TemplatePack>& packs) {
    std::map<std::string, std::string> out;
    for (const auto& pack : packs) {
        for (const auto& t : pack.templates) {
            if (!out.count(t.trigger)) out.emplace(t.trigger, t.label());
        }
    }
    return out;
}

std::optional<TemplatePack> shadow(const std::string& trigger, const TemplatePack& pack,
                                   const std::vector<TemplatePack>& among) {
    // Only packs placed before this one can shadow it, so the walk ends with nothing on reaching
    // the pack itself.
    for (const auto& p : among) {
        if (p.id == pack.id) return std::nullopt;
        if (std::any_of(p.templates.begin(), p.templates.end(), [&](const Template& t) { return t.trigger == trigger; }))
            return p;
    }
    return std::nullopt;
}

bool isUnused(const Template& t, const std::optional<TemplateUsage>& usage, Date now) {
    // The cutoff is 90 days (90 × 86,400 seconds). With at least one use, the last use alone
    // decides; otherwise the update stamp does, and a template with neither counts as unused.
    Date cutoff = now - std::chrono::seconds(7'776'000);
    if (usage && usage->count >= 1) return usage->last < cutoff;
    auto stamp = Template::date(t.updated);
    if (!stamp) return true;
    return *stamp < cutoff;
}

std::optional<Shipped> shipped(const TemplatePack& pack, const std::optional<TemplatePack>& installed,
                               bool offeredBefore) {
    // A pack that was offered before but is not installed now is not offered again, so removing it
    // lasts.
    if (!installed) return offeredBefore ? std::nullopt : std::optional<Shipped>(Shipped::install);
    if (isNewerVersion(pack.version, installed->version)) return Shipped::update;
    return std::nullopt;
}

namespace {

// Collects the wording of all branches, whichever would apply, and passes over the other kinds of
// piece. The added space keeps the last word of one piece from running into the first of the next.
void fixedText(const std::vector<Snippet::Piece>& pieces, std::string& out) {
    for (const auto& p : pieces) {
        if (p.kind == Snippet::Piece::Kind::text) {
            out += p.text;
            out += ' ';
        } else if (p.kind == Snippet::Piece::Kind::when) {
            for (const auto& b : p.branches) fixedText(b.pieces, out);
        }
    }
}

}  // namespace

std::set<std::string> comparisonWords(const std::string& text) {
    Snippet snippet = Snippet::parse(text, {}, MomentSource::now());
    std::string fixed;
    fixedText(snippet.pieces, fixed);
    std::string lower = templatetext::lowercased(fixed);
    std::set<std::string> words;
    std::string word;
    for (auto c : templatetext::characters(lower)) {
        if (templatetext::isLetterOrNumberScalar(templatetext::firstScalar(c))) {
            word += c;
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    if (!word.empty()) words.insert(word);
    return words;
}

std::optional<Template> nearDuplicate(const std::string& text, const std::vector<Template>& among,
                                      const std::optional<std::string>& excluding,
                                      const std::function<std::set<std::string>(const Template&)>& words) {
    auto mine = comparisonWords(text);
    // Very short texts would match too easily, so both sides need at least four different words.
    // This also keeps the union below from being zero.
    if (mine.size() < 4) return std::nullopt;
    for (const auto& t : among) {
        if (excluding && *excluding == t.id) continue;
        auto theirs = words(t);
        if (theirs.size() < 4) continue;
        std::size_t shared = 0;
        for (const auto& w : theirs) shared += mine.count(w);
        // Words in either set, the shared ones counted once. Sets of 20 and 19 words sharing 19
        // give 19/20 = 0.95 and match; two sets of 10 sharing 9 give 9/11, about 0.82, and do not.
        // The first match is returned, not the closest.
        std::size_t all = mine.size() + theirs.size() - shared;
        if (static_cast<double>(shared) / static_cast<double>(all) >= 0.9) return t;
    }
    return std::nullopt;
}

std::string suggestedTrigger(const std::string& title) {
    std::string folded = templatetext::lowercased(templatetext::folded(title));
    std::vector<std::string> words;
    std::string word;
    for (char c : folded) {
        // Letters that folding does not bring to a–z act as separators, so a title without usable
        // characters gives an empty trigger.
        bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (keep) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    std::string result;
    for (const auto& w : words) {
        std::string candidate = result.empty() ? w : result + "-" + w;
        // Stops at whole words within 24 characters: "Thanks for your quick reply" gives
        // thanks-for-your-quick (21), since adding reply would make 27. A first word longer than
        // 24 leaves the result empty.
        if (candidate.size() > 24) break;
        result = candidate;
    }
    return result;
}

}  // namespace Templates

}  // namespace moxel
