/*
 * Merges two copies of a writer's templates by their update stamps, and reads and writes the JSON
 * record that travels with them. The own-pack merge runs in steps: templates are matched by id,
 * shared triggers are renamed, then categories are united; a second overload drops deleted
 * templates from that result. Capping is a separate step on a merged pack, since uniting two
 * copies can exceed the limits, and it reports what it cut. Learned packs are compared by version
 * instead of stamp. The functions share no state and leave their inputs unchanged.
 */
#include "Templates/TemplateSync.h"

#include <algorithm>
#include <numeric>
#include <set>

#include <nlohmann/json.hpp>

#include "Platform/JSONText.h"
#include "Text/VersionOrder.h"
#include "Text/TemplateText.h"

namespace moxel::TemplateSync {

using nlohmann::json;

std::string State::encoded() const {
    json out = json::object();
    out["disabled"] = disabled;
    json s = json::object();
    // The source is stored as its word from rawValue, because nlohmann writes an enum as a bare
    // number by default and decode accepts only strings here.
    for (const auto& [id, source] : sources) s[id] = rawValue(source);
    out["sources"] = s;
    out["fromLibrary"] = fromLibrary;
    out["partial"] = partial;
    out["deleted"] = deleted;
    return JSONText::print(out);
}

std::optional<State> State::decode(const std::string& bytes) {
    json root;
    try {
        root = JSONText::parse(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // On a JSON value that is not an object, find gives end(), so without this check an array
    // would decode as an empty State instead of failing.
    if (!root.is_object()) return std::nullopt;
    State state;
    auto list = [&](const char* key, std::vector<std::string>& into) {
        auto it = root.find(key);
        if (it == root.end() || it->is_null()) return true;
        if (!it->is_array()) return false;
        for (const auto& item : *it) {
            if (!item.is_string()) return false;
            into.push_back(item.get<std::string>());
        }
        return true;
    };
    if (!list("disabled", state.disabled) || !list("fromLibrary", state.fromLibrary)) return std::nullopt;
    if (auto it = root.find("sources"); it != root.end() && !it->is_null()) {
        if (!it->is_object()) return std::nullopt;
        for (const auto& [id, value] : it->items()) {
            if (!value.is_string()) return std::nullopt;
            if (auto source = templateSource(value.get<std::string>())) state.sources[id] = *source;
        }
    }
    if (auto it = root.find("partial"); it != root.end() && it->is_object()) {
        // Gathered in a local map so that one value that is not an integer leaves partial empty
        // rather than half filled: with a = 3 and b = "x", the 3 is discarded too.
        std::map<std::string, int64_t> partial;
        bool fine = true;
        for (const auto& [id, value] : it->items()) {
            if (!value.is_number_integer()) fine = false;
            else partial[id] = value.get<int64_t>();
        }
        if (fine) state.partial = std::move(partial);
    }
    if (auto it = root.find("deleted"); it != root.end() && it->is_object()) {
        for (const auto& [id, value] : it->items()) {
            // Unlike partial, a bad value here costs just its own entry; the other deletions still
            // count.
            if (value.is_string()) state.deleted[id] = value.get<std::string>();
        }
    }
    return state;
}

// Equal stamps, or two copies without a readable stamp, are not newer in either direction, so
// merge then keeps the copy it already holds.
bool isNewer(const Template& a, const Template& b) {
    auto mine = Template::date(a.updated);
    if (!mine) return false;
    auto theirs = Template::date(b.updated);
    if (!theirs) return true;
    return *mine > *theirs;
}

TemplatePack merge(const TemplatePack& mine, const TemplatePack& other) {
    std::vector<Template> list = mine.templates;
    for (const auto& t : other.templates) {
        auto same = std::find_if(list.begin(), list.end(), [&](const Template& x) { return x.id == t.id; });
        if (same == list.end()) list.push_back(t);
        else if (isNewer(t, *same)) *same = t;
    }
    // Unique triggers: the newest keeps a shared one, older ones are renamed.
    std::vector<std::size_t> order(list.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (isNewer(list[a], list[b])) return true;
        if (isNewer(list[b], list[a])) return false;
        return a < b;
    });
    std::set<std::string> given;
    for (std::size_t index : order) {
        Template& t = list[index];
        if (given.count(t.trigger)) {
            auto chars = templatetext::characters(t.trigger);
            std::string stem = templatetext::joined(chars, 0, std::min<std::size_t>(36, chars.size()));
            // Candidates are checked only against triggers already given out. With three
            // templates, newest first, called sig, sig and sig-2, the second becomes sig-2 and the
            // third, finding that taken, becomes sig-2-2. The stem is cut to 36 characters before
            // the suffix is added.
            for (int n = 2;; ++n) {
                std::string candidate = stem + "-" + std::to_string(n);
                if (!given.count(candidate)) {
                    t.trigger = candidate;
                    break;
                }
            }
        }
        given.insert(t.trigger);
    }
    std::vector<std::string> united = mine.categoryNames();
    for (const auto& name : other.categoryNames()) {
        // Names that fold alike are one category, and the spelling from mine wins because its
        // names come first. The loop below then gives the templates that same spelling.
        bool known = std::any_of(united.begin(), united.end(),
                                 [&](const std::string& c) { return TemplatePack::fold(c) == TemplatePack::fold(name); });
        if (!known) united.push_back(name);
    }
    for (auto& t : list) {
        if (!t.category) continue;
        for (const auto& name : united) {
            if (TemplatePack::fold(name) == TemplatePack::fold(*t.category)) {
                t.category = name;
                break;
            }
        }
    }
    TemplatePack result = mine;
    result.templates = std::move(list);
    result.categories = united.empty() ? std::nullopt : std::optional<std::vector<std::string>>(united);
    return result;
}

// Deletions are judged after the merge, against the newer stamp of the two copies, so a template
// edited on one computer after its deletion on another stays. One without a readable stamp goes,
// and a deletion time that cannot be read drops nothing.
TemplatePack merge(const TemplatePack& mine, const TemplatePack& other, const std::map<std::string, std::string>& deleted) {
    TemplatePack result = merge(mine, other);
    if (deleted.empty()) return result;
    std::vector<Template> kept;
    for (auto& t : result.templates) {
        auto gone = deleted.find(t.id);
        if (gone != deleted.end()) {
            auto when = Template::date(gone->second);
            auto stamp = Template::date(t.updated);
            if (when && (!stamp || *stamp <= *when)) continue;
        }
        kept.push_back(std::move(t));
    }
    result.templates = std::move(kept);
    return result;
}

std::optional<std::string> Capped::sentence() const {
    const std::string open = "\xE2\x80\x9C", close = "\xE2\x80\x9D";
    auto list = [&](const std::vector<std::string>& names) {
        std::string out;
        for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + open + names[i] + close;
        return out;
    };
    std::string out;
    if (!leftOut.empty())
        out = "You can keep up to 300 templates of your own, so these from another copy were left out: " + list(leftOut) + ".";
    if (!leftOutCategories.empty()) {
        if (!out.empty()) out += " ";
        out += "You can keep up to 40 categories, so these from another copy were left out: " + list(leftOutCategories) + ".";
    }
    if (out.empty()) return std::nullopt;
    return out;
}

Capped capped(const TemplatePack& merged) {
    Capped out{merged, {}, {}};
    auto& list = out.pack.templates;
    while (list.size() > TemplatePack::maximumTemplates) {
        // Templates are cut from the end, where merge appended those found only in the other copy.
        // Inserting at the front keeps the pack's order: from 302 templates, leftOut names the
        // 301st and then the 302nd.
        out.leftOut.insert(out.leftOut.begin(), list.back().trigger);
        list.pop_back();
    }
    if (out.pack.categories && out.pack.categories->size() > TemplatePack::maximumCategories) {
        auto& names = *out.pack.categories;
        out.leftOutCategories.assign(names.begin() + TemplatePack::maximumCategories, names.end());
        names.resize(TemplatePack::maximumCategories);
        // Templates of a category that was left out keep their category as a name of their own;
        // the list must not grow past the limit through them either.
        for (auto& t : list) {
            if (!t.category) continue;
            bool listed = std::any_of(names.begin(), names.end(), [&](const std::string& c) {
                return TemplatePack::fold(c) == TemplatePack::fold(*t.category);
            });
            // The template itself stays in the pack, now without a category.
            if (!listed) t.category.reset();
        }
    }
    return out;
}

// At equal versions the pack from the first list stays, and emplace likewise keeps the first of
// two packs with one id there. The map's key order gives the sorting by id.
std::vector<TemplatePack> merge(const std::vector<TemplatePack>& packs, const std::vector<TemplatePack>& with) {
    std::map<std::string, TemplatePack> index;
    for (const auto& p : packs) index.emplace(p.id, p);
    for (const auto& p : with) {
        auto it = index.find(p.id);
        if (it == index.end()) index.emplace(p.id, p);
        else if (isNewerVersion(p.version, it->second.version)) it->second = p;
    }
    std::vector<TemplatePack> out;
    for (auto& [id, p] : index) out.push_back(std::move(p));
    return out;
}

}  // namespace moxel::TemplateSync
