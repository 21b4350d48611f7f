/*
 * Decides what the slash menu shows and does as a word is typed. query() turns each key into the
 * next query or ends the menu, filter() picks the rows for that query and hands "~" queries to
 * search() unless exact names are wanted, and accept() says what committing a row does. Queries
 * are lower-cased before they are compared with names. Search ranks by kind of match, with
 * oneSlip() and distance() allowing for a typing error.
 */
#include "Templates/SlashEntry.h"

#include <algorithm>

#include "Platform/Graphemes.h"
#include "Templates/TemplateMarkup.h"
#include "Text/TemplateText.h"

namespace moxel::SlashMenu {

namespace {

constexpr std::size_t longestCommand = 40;
constexpr std::size_t longestTemplate = 41;  // "~" and 40

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Tests bytes, so a key with any character outside ASCII fails. "~" fails as well, so a template
// query needs its "~" in the current word beforehand.
bool commandKey(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

bool byName(const SlashEntry& a, const SlashEntry& b) { return a.name < b.name; }

}  // namespace

std::vector<SlashEntry> filter(const std::vector<SlashEntry>& rows, std::string_view typed, bool exact) {
    const std::string query = templatetext::lowercased(typed);
    const bool templates = startsWith(query, "~");
    std::vector<SlashEntry> space;
    // The first character of the query selects the name space, so commands and templates never
    // appear in one list.
    for (const auto& row : rows)
        if (startsWith(row.name, "~") == templates) space.push_back(row);
    if (query == "~") return {};
    if (templates) {
        if (!exact) return search(space, std::string_view(query).substr(1));
        std::vector<SlashEntry> named;
        for (auto& row : space)
            if (row.name == query) named.push_back(std::move(row));
        return named;
    }
    // Sorting comes before the split, so both groups stay in name order. For "re", "redo" and
    // "reply" come first, then "fire", which only contains it.
    std::stable_sort(space.begin(), space.end(), byName);
    if (query.empty()) return space;
    std::vector<SlashEntry> shown, inside;
    for (auto& row : space) {
        if (startsWith(row.name, query))
            shown.push_back(std::move(row));
        else if (row.name.find(query) != std::string::npos)
            inside.push_back(std::move(row));
    }
    for (auto& row : inside) shown.push_back(std::move(row));
    return shown;
}

std::vector<SlashEntry> search(const std::vector<SlashEntry>& rows, std::string_view text) {
    const std::string folded = templatetext::folded(templatetext::lowercased(text));
    if (folded.empty()) return {};
    // The space in front ties a match to the start of a word in text shaped by searchable(): "gre"
    // is found in " kind greetings", "eet" is not.
    const std::string spaced = " " + folded;
    // Under three characters, typing errors and body text are not considered, as they would match
    // too much.
    const bool long_ = templatetext::count(folded) >= 3;
    struct Hit {
        int tier;
        const SlashEntry* row;
    };
    std::vector<Hit> hits;
    for (const auto& row : rows) {
        std::string_view bare = std::string_view(row.name);
        // Drops the leading "~", so that the search text is compared with the name proper.
        if (!bare.empty()) bare = bare.substr(templatetext::characters(bare).front().size());
        // The first test that holds sets the tier, so the order of the branches is the ranking; -1
        // leaves the row out.
        int tier = -1;
        if (bare == folded)
            tier = 0;
        else if (startsWith(bare, folded))
            tier = 1;
        else if (row.search && row.search->find(spaced) != std::string::npos)
            tier = 2;
        else if (row.name.find(folded) != std::string::npos)
            tier = 3;
        else if (long_ && oneSlip(folded, bare))
            tier = 4;
        else if (long_ && row.text && row.text->find(spaced) != std::string::npos)
            tier = 5;
        if (tier >= 0) hits.push_back({tier, &row});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.tier != b.tier) return a.tier < b.tier;
        if (a.row->weight != b.row->weight) return a.row->weight > b.row->weight;
        return a.row->name < b.row->name;
    });
    std::vector<SlashEntry> found;
    found.reserve(hits.size());
    for (const auto& hit : hits) found.push_back(*hit.row);
    return found;
}

std::optional<std::string> query(std::string_view current, std::string_view key) {
    // Backspace is handled before the other rules, so it also works on "/" and "=". It removes one
    // whole character, and on an empty query it ends the menu.
    if (key == "\b") {
        if (current.empty()) return std::nullopt;
        auto characters = templatetext::characters(current);
        return std::string(current.substr(0, current.size() - characters.back().size()));
    }
    // As the first key, "/" or "=" becomes the whole query; any key after it except backspace ends
    // the menu.
    if (current.empty() && (key == "/" || key == "=")) return std::string(key);
    if (current == "/" || current == "=") return std::nullopt;
    if (!commandKey(key)) return std::nullopt;
    std::string next = std::string(current) + templatetext::lowercased(key);
    const std::size_t most = startsWith(next, "~") ? longestTemplate : longestCommand;
    // The limit includes the "~": a template query may reach 41 characters, and the key that would
    // make it 42 ends the menu.
    if (templatetext::count(next) > most) return std::nullopt;
    return next;
}

Accept accept(const SlashEntry& row, std::string_view typed) {
    // Text to insert wins whatever was typed. Otherwise a partly typed name is finished first:
    // "he" on "help" completes, "~he" on "~help" fills. Only a fully typed name closes or runs.
    if (row.insert) return Accept::insert(*row.insert);
    if (row.name != templatetext::lowercased(typed))
        return startsWith(row.name, "~") ? Accept::fill(row.name) : Accept::complete(row.name);
    return row.needsArguments() ? Accept::close() : Accept::run();
}

bool oneSlip(std::string_view query, std::string_view word) {
    if (query.size() < 2 || word.size() < 2) return false;
    const char q0 = query[0], q1 = query[1], w0 = word[0], w1 = word[1];
    // A cheap rejection before any distance is computed: between single-byte letters, one slip
    // leaves at least one of the first two in common with the other word's first two.
    if (q0 != w0 && q0 != w1 && q1 != w0 && q1 != w1) return false;
    const auto typed = templatetext::characters(query);
    const auto letters = templatetext::characters(word);
    const std::size_t n = typed.size();
    // Only beginnings of the word within one character of the query's length can be one slip away.
    // "tempalte" has 8 characters, and against the first 8 of "templates" it differs by one swap.
    for (std::size_t length = n == 0 ? 0 : n - 1; length <= n + 1; ++length) {
        if (length > letters.size()) continue;
        std::vector<std::string_view> start(letters.begin(), letters.begin() + std::ptrdiff_t(length));
        if (distance(typed, start) < 2) return true;
    }
    return false;
}

int distance(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    if (a.empty()) return int(b.size());
    if (b.empty()) return int(a.size());
    const std::size_t m = a.size(), n = b.size();
    if ((m > n ? m - n : n - m) > 1) return 2;
    // Three rows are enough, because a swap of neighbours looks back two rows and the other edits
    // one.
    std::vector<int> twoBack(n + 1), above(n + 1), row(n + 1);
    for (std::size_t j = 0; j <= n; ++j) above[j] = int(j);
    for (std::size_t i = 1; i <= m; ++i) {
        row[0] = int(i);
        for (std::size_t j = 1; j <= n; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + cost});
            // Two neighbouring characters in swapped order cost one edit: "ab" against "ba" takes
            // `twoBack[0]` + 1 = 1 instead of 2.
            if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) best = std::min(best, twoBack[j - 2] + 1);
            row[j] = best;
        }
        // The swaps move each row back by one, leaving the newest in `above`, which is why the
        // result is read from there. The old contents left in `row` are overwritten in the next
        // round.
        std::swap(twoBack, above);
        std::swap(above, row);
    }
    return above[n];
}

std::string searchable(std::string_view text) {
    std::string folded = templatetext::folded(templatetext::lowercased(text));
    std::string out;
    std::string word;
    auto flush = [&] {
        if (!word.empty()) out += " " + word;
        word.clear();
    };
    // Each separator closes the word before it, and repeated separators add nothing: "Don't --
    // Stop" becomes " don t stop".
    for (auto c : templatetext::characters(folded)) {
        if (templatetext::isLetterOrNumberScalar(templatetext::firstScalar(c))) word += c;
        else flush();
    }
    flush();
    return out.empty() ? " " : out;
}

bool isCodeApp(const std::optional<std::string>& app) {
    return app && (TemplateFormats::codeEditors().count(*app) > 0 || TemplateFormats::jetbrainsApps().count(*app) > 0);
}

}  // namespace moxel::SlashMenu
