#pragma once
// What the library's template-pack pages show, worked out as values: the learn state of a library
// item, the unlearn help, the browser's results (search, learned packs left out, topics, the
// chosen topic, how many are shown) and its sentences, the pack card's count line, and the picks
// of a library link that names templates. Pure values and functions; any thread.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Library/ExtensionRegistry.h"
#include "Library/LibrarySearch.h"
#include "Templates/TemplatePack.h"

namespace moxel {

// Where a library item stands: known (with the version of a newer release, when one is known),
// can be taught, or being taught now.
struct LearnState {
    enum class Kind { knows, canLearn, learning };
    Kind kind = Kind::canLearn;
    std::optional<std::string> version;  // knows only

    static LearnState knows(std::optional<std::string> newer = std::nullopt) { return {Kind::knows, std::move(newer)}; }
    static LearnState canLearn() { return {Kind::canLearn, std::nullopt}; }
    static LearnState learning() { return {Kind::learning, std::nullopt}; }
    bool operator==(const LearnState&) const = default;
    // "knows", "canLearn" or "learning", for the views.
    std::string name() const;
};

// "Moxel forgets <name>. Teach it again from <place>." or, for an item from a file, the file
// wording (the place unused).
std::string unlearnHelp(const std::string& name, bool fromLibrary, const std::string& place);

// A library template pack: known when a learned pack has its id, learning while it is taught.
LearnState packLearnState(const std::string& id, const std::vector<TemplatePack>& learned,
                          const std::set<std::string>& learning);

namespace LibraryShelfView {

inline constexpr int page = 24;   // cards shown at first and added by each show-more
inline constexpr int topics = 8;  // topic chips at most, "All" aside

// What the results are computed from.
struct Key {
    std::vector<ExtensionRegistry::Entry> shelf;
    std::set<std::string> installed;
    std::string query;  // as typed
    std::optional<std::string> tag;
    std::vector<SearchLine> lines;  // only while searching
    bool operator==(const Key&) const = default;
};

struct Results {
    std::vector<ExtensionRegistry::Entry> results;
    std::map<std::string, std::vector<Template>> found;
    std::vector<std::pair<std::string, int>> tags;
    int shown = page;
    bool loaded = false;
    // The query and topic of the last computation: shown returns to a page when either changes.
    std::optional<std::pair<std::string, std::optional<std::string>>> last;
};

// The search as typed, learned packs removed, the topics counted before the chosen one narrows
// the list (most first, then by name, at most eight), the packs of the topic in shelf order.
void refresh(Results& state, const Key& key);

// The query holds more than spaces and tabs.
bool querying(const std::string& query);

// "Moxel knows N of M"; empty for an empty shelf.
std::string knowsLine(const std::vector<ExtensionRegistry::Entry>& shelf, const std::set<std::string>& installed);

// Each word's first letter upper case, the rest lower case.
std::string topicTitle(const std::string& tag);

// "Show K more · L left" while results are hidden; empty otherwise.
std::string showMore(int results, int shown);

// The status line: its sentence (empty for none) and whether a spinner goes before it.
struct Status {
    std::string text;
    bool spinner = false;
    bool operator==(const Status&) const = default;
};
struct StatusFacts {
    bool loading = false;
    bool failed = false;
    bool shelfEmpty = true;
    bool loaded = false;
    bool resultsEmpty = true;
    bool readingForSearch = false;
    bool typed = false;   // the search text as typed is not empty
    bool topic = false;   // a topic is chosen
};
Status status(const StatusFacts& facts);

// "<n> of the library’s <m> packs couldn’t be read, so it wasn’t searched." and the plural.
std::string unread(int count, int of);

// The pack card's count line under its first three templates: "and N more" (" match" for search
// matches); empty for three or fewer.
std::string moreLine(std::size_t shown, bool found);

}  // namespace LibraryShelfView

// The templates a library link picks from a pack, by trigger name.
namespace LinkedPicks {

// "by <author> · <picked> of its <n> template(s)".
std::string subtitle(std::size_t picked, std::size_t of, const std::string& author);
// The sentence for names the pack does not have.
std::string leftOut(int64_t missing, const std::string& pack);
// Whether a picked template is learned: none without a known pack; all when it was learned whole
// or has grown to its full size; else by template id.
bool knows(const Template& picked, const std::optional<TemplatePack>& known, const std::map<std::string, int64_t>& partial);
// Known when every pick is known (also for none), else learning while taught, else can learn.
LearnState state(const std::vector<Template>& picks, const std::optional<TemplatePack>& known,
                 const std::map<std::string, int64_t>& partial, bool learning);
// "<n> template(s) from <pack>": what the teach button names.
std::string teachName(std::size_t picked, const std::string& pack);

}  // namespace LinkedPicks

}  // namespace moxel
