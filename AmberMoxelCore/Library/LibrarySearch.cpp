/*
 * Folds a template's words into texts that widen step by step, ranks a line by the first text that
 * holds the whole query, and gathers ranked lines under their packs. A line is folded once, when
 * it is built, so ranking is plain substring search and expects words folded the same way. The
 * direct template match needs no prepared line, but folds both sides on every call.
 */
#include "Library/LibrarySearch.h"

#include <algorithm>
#include <map>

#include "Text/SearchText.h"

namespace moxel {

namespace {

// Words match as substrings, so "art" is found in "start". An empty list holds trivially.
bool holdsAll(const std::string& text, const std::vector<std::string>& words) {
    return std::all_of(words.begin(), words.end(), [&](const std::string& w) { return text.find(w) != std::string::npos; });
}

}  // namespace

bool LibraryTemplate::matches(const std::vector<std::string>& words) const {
    const std::string joined = templ.trigger + " " + templ.title.value_or("") + " " + templ.category.value_or("") +
                               " " + templ.when.value_or("") + " " + templ.text;
    const std::string folded = SearchText::fold(joined, false);
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return folded.find(SearchText::fold(word, false)) != std::string::npos;
    });
}

SearchLine SearchLine::of(LibraryTemplate item) {
    const Template& t = item.templ;
    const std::string called = t.trigger + " " + t.title.value_or("");
    const std::string named = called + " " + t.category.value_or("") + " " + t.when.value_or("");
    const std::string full = named + " " + t.text;
    SearchLine line;
    line.called = SearchText::fold(called, false);
    line.named = SearchText::fold(named, false);
    line.full = SearchText::fold(full, false);
    // Moved last, because t refers into item and the texts above are read through it.
    line.item = std::move(item);
    return line;
}

// With trigger "sum" and category "math", the words "sum" and "math" miss the first text but are
// both in the second, giving 1.
std::optional<int> SearchLine::rank(const std::vector<std::string>& words) const {
    if (holdsAll(called, words)) return 0;
    if (holdsAll(named, words)) return 1;
    if (holdsAll(full, words)) return 2;
    return std::nullopt;
}

std::vector<LibraryFind::Pack> LibraryFind::packs(std::string_view query,
                                                  const std::vector<ExtensionRegistry::Entry>& entries,
                                                  const std::vector<SearchLine>& lines) {
    const std::vector<std::string> words = SearchText::words(query, false);
    std::vector<Pack> found;
    if (words.empty()) {
        for (const auto& entry : entries) found.push_back({entry, {}});
        return found;
    }
    // Ranked lines by pack: (rank, position).
    std::map<std::string, std::vector<std::pair<int, std::size_t>>> filed;
    for (std::size_t at = 0; at < lines.size(); ++at)
        if (auto rank = lines[at].rank(words)) filed[lines[at].item.packID].emplace_back(*rank, at);
    for (const auto& entry : entries) {
        auto ranked = filed.find(entry.id);
        if (ranked != filed.end()) {
            // Pairs sort by rank, then by position, so equal ranks keep the order of the lines:
            // (1,0), (0,4), (1,2) becomes (0,4), (1,0), (1,2).
            std::sort(ranked->second.begin(), ranked->second.end());
            Pack pack{entry, {}};
            for (const auto& [rank, at] : ranked->second) pack.templates.push_back(lines[at].item.templ);
            found.push_back(std::move(pack));
        } else if (!ExtensionRegistry::search(query, {entry}).empty()) {
            // Reached only when none of the pack's templates matched; the entry is then searched
            // alone with the query as typed.
            found.push_back({entry, {}});
        }
    }
    return found;
}

}  // namespace moxel
