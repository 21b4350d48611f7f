/*
 * Works out the states and sentences of the library pages from plain arguments; only the refresh
 * changes a value it is given. The refresh searches the shelf, drops installed packs, counts
 * topics, narrows to the chosen topic and then decides whether the shown count starts over. For
 * whole packs and linked picks alike, being known wins over being taught.
 */
#include "Library/LibraryShelfView.h"

#include <algorithm>
#include <cctype>

namespace moxel {

std::string LearnState::name() const {
    switch (kind) {
    case Kind::knows: return "knows";
    case Kind::learning: return "learning";
    case Kind::canLearn: break;
    }
    return "canLearn";
}

std::string unlearnHelp(const std::string& name, bool fromLibrary, const std::string& place) {
    if (fromLibrary) return "Moxel forgets " + name + ". Teach it again from " + place + ".";
    return "Moxel forgets " + name + ". It came from a file, so teaching it again means choosing the file again.";
}

LearnState packLearnState(const std::string& id, const std::vector<TemplatePack>& learned,
                          const std::set<std::string>& learning) {
    // Checked before the learning set, so a pack that is in both shows as known.
    for (const auto& pack : learned)
        if (pack.id == id) return LearnState::knows();
    return learning.count(id) ? LearnState::learning() : LearnState::canLearn();
}

namespace LibraryShelfView {

bool querying(const std::string& query) {
    return query.find_first_not_of(" \t") != std::string::npos;
}

void refresh(Results& state, const Key& key) {
    std::vector<LibraryFind::Pack> candidates = LibraryFind::packs(key.query, key.shelf, key.lines);
    // Done before the topics are counted, so a topic whose packs are all installed disappears from
    // the list.
    std::erase_if(candidates, [&](const LibraryFind::Pack& p) { return key.installed.count(p.entry.id) > 0; });

    std::map<std::string, int> counts;
    for (const auto& pack : candidates)
        if (pack.entry.tags) {
            // The set counts a pack once per topic even when its tags repeat one.
            std::set<std::string> once(pack.entry.tags->begin(), pack.entry.tags->end());
            for (const auto& tag : once) ++counts[tag];
        }
    std::vector<std::pair<std::string, int>> tags(counts.begin(), counts.end());
    // The map delivers tags by name and the stable sort keeps that order for ties: art 2, code 5,
    // law 2 becomes code, art, law.
    std::stable_sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (tags.size() > static_cast<std::size_t>(topics)) tags.resize(topics);

    std::vector<ExtensionRegistry::Entry> results;
    std::map<std::string, std::vector<Template>> found;
    for (auto& pack : candidates) {
        // Stored before the topic filter, so found also covers matching packs outside the chosen
        // topic. The id must be read before the entry is moved below.
        if (!pack.templates.empty()) found[pack.entry.id] = pack.templates;
        if (key.tag) {
            // A pack without tags belongs to no topic and drops out once one is chosen.
            const auto& own = pack.entry.tags;
            if (!own || std::find(own->begin(), own->end(), *key.tag) == own->end()) continue;
        }
        results.push_back(std::move(pack.entry));
    }
    state.results = std::move(results);
    state.found = std::move(found);
    state.tags = std::move(tags);
    state.loaded = true;
    std::pair<std::string, std::optional<std::string>> now{key.query, key.tag};
    // The first computation has nothing to compare with and leaves the shown count alone. So does
    // a change of shelf or installed packs, which keeps a list the user has extended from
    // collapsing after a pack is taught.
    if (state.last && *state.last != now) state.shown = page;
    state.last = std::move(now);
}

std::string knowsLine(const std::vector<ExtensionRegistry::Entry>& shelf, const std::set<std::string>& installed) {
    if (shelf.empty()) return "";
    // Counts over the shelf, not over the installed set: with five packs installed, three of them
    // on a shelf of ten, the line says 3 of 10.
    std::size_t known = std::count_if(shelf.begin(), shelf.end(),
                                      [&](const ExtensionRegistry::Entry& e) { return installed.count(e.id) > 0; });
    return "Moxel knows " + std::to_string(known) + " of " + std::to_string(shelf.size());
}

std::string topicTitle(const std::string& tag) {
    std::string title = tag;
    bool start = true;
    for (char& c : title) {
        // The character functions need a non-negative value, and a plain char can be negative for
        // bytes above 0x7F.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isspace(byte)) {
            start = true;
            continue;
        }
        // Bytes of multi-byte UTF-8 characters stay as they are but still end the word start, so
        // "élan VITAL" becomes "élan Vital". Only white space starts a word: "sci-fi" becomes
        // "Sci-fi".
        if (byte < 0x80) c = static_cast<char>(start ? std::toupper(byte) : std::tolower(byte));
        start = false;
    }
    return title;
}

std::string showMore(int results, int shown) {
    if (shown >= results) return "";
    // With 60 results and 24 shown the line offers 24 more with 36 left; at 48 shown it offers the
    // last 12.
    const int left = results - shown;
    return "Show " + std::to_string(std::min(left, page)) + " more \u00b7 " + std::to_string(left) + " left";
}

// The order of the tests decides which sentence wins. Loading is mentioned only while there is no
// shelf to show, and a failure is reported even over a filled one. The sentences for empty results
// wait until reading for the search has ended, since a match may still turn up.
Status status(const StatusFacts& f) {
    if (f.loading && f.shelfEmpty) return {"Loading the library\u2026", true};
    if (f.failed) return {"Couldn\u2019t reach the library. Check your connection, then choose Refresh.", false};
    if (f.loaded && f.resultsEmpty && !f.readingForSearch) {
        if (f.shelfEmpty) return {"The library has no template packs yet.", false};
        if (f.typed || f.topic) return {"No template pack in the library matches.", false};
        return {"Moxel knows every template pack in the library.", false};
    }
    return {};
}

std::string unread(int count, int of) {
    return std::to_string(count) + " of the library\u2019s " + std::to_string(of) + " packs couldn\u2019t be read, so " +
           (count == 1 ? "it wasn\u2019t" : "they weren\u2019t") + " searched.";
}

std::string moreLine(std::size_t shown, bool found) {
    // Five templates give "and 2 more", since the card itself lists three.
    if (shown <= 3) return "";
    return "and " + std::to_string(shown - 3) + " more" + (found ? " match" : "");
}

}  // namespace LibraryShelfView

namespace LinkedPicks {

std::string subtitle(std::size_t picked, std::size_t of, const std::string& author) {
    return "by " + author + " \u00b7 " + std::to_string(picked) + " of its " + std::to_string(of) + " template" +
           (of == 1 ? "" : "s");
}

std::string leftOut(int64_t missing, const std::string& pack) {
    if (missing == 1) return "The link also picked a template " + pack + " doesn\u2019t have, so Moxel leaves it out.";
    return "The link also picked " + std::to_string(missing) + " templates " + pack +
           " doesn\u2019t have, so Moxel leaves them out.";
}

// A pack without an entry in partial was learned whole; an entry holds the pack's full size. With
// a full size of 10 and 4 templates learned, the id decides; at 10 learned, the count alone
// settles it.
bool knows(const Template& picked, const std::optional<TemplatePack>& known, const std::map<std::string, int64_t>& partial) {
    if (!known) return false;
    auto full = partial.find(known->id);
    if (full == partial.end()) return true;
    if (static_cast<int64_t>(known->templates.size()) >= full->second) return true;
    return std::any_of(known->templates.begin(), known->templates.end(),
                       [&](const Template& t) { return t.id == picked.id; });
}

LearnState state(const std::vector<Template>& picks, const std::optional<TemplatePack>& known,
                 const std::map<std::string, int64_t>& partial, bool learning) {
    // One unknown pick is enough to keep the whole link from counting as known.
    if (std::all_of(picks.begin(), picks.end(), [&](const Template& t) { return knows(t, known, partial); }))
        return LearnState::knows();
    return learning ? LearnState::learning() : LearnState::canLearn();
}

std::string teachName(std::size_t picked, const std::string& pack) {
    return std::to_string(picked) + " template" + (picked == 1 ? "" : "s") + " from " + pack;
}

}  // namespace LinkedPicks

}  // namespace moxel
