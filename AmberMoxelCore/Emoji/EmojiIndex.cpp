/*
 * Turns the emoji text into a vector of items plus a map from alias to position, and answers
 * searches from them. A search lower-cases the query, splits it at spaces and asks `best` how well
 * each word meets an item; an item that misses one word is dropped. The ranks of the words are
 * added up, lower sums come first, and only hits within the limit become rows. The views kept
 * during a search point into the index, which stays in place until the program ends.
 */
#include "Emoji/EmojiIndex.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

#include "Emoji/EmojiTable.h"
#include "Extensions/SlashText.h"
#include "Text/TemplateText.h"

namespace moxel::EmojiIndex {

namespace {

struct Item {
    std::string symbol;
    std::string title;
    bool skin = false;
    std::vector<std::string> aliases;
    std::vector<std::string> keys;
};

struct Index {
    std::vector<Item> items;
    std::unordered_map<std::string, std::size_t> aliases;
};

// The pieces are views into `text`, which must outlive them. The `<=` in the loop lets an empty
// last field through: with `keepEmpty`, "a\t" split at the tab gives "a" and "".
std::vector<std::string_view> split(std::string_view text, char at, bool keepEmpty) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(at, start);
        if (end == std::string_view::npos) end = text.size();
        if (keepEmpty || end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    for (auto piece : split(text, ' ', false)) out.emplace_back(piece);
    return out;
}

const Index& index() {
    static const Index built = [] {
        Index index;
        for (auto line : split(emojiTable, '\n', false)) {
            // Empty fields are kept here so that the later ones hold their positions; an emoji
            // without search keys still has five fields.
            auto fields = split(line, '\t', true);
            if (fields.size() != 5 || fields[0].empty() || fields[3].empty()) continue;
            Item item{std::string(fields[0]), std::string(fields[2]), fields[1] == "1", words(fields[3]),
                      words(fields[4])};
            const std::size_t at = index.items.size();
            // `emplace` leaves an existing entry alone, so an alias listed by two emoji belongs to
            // the earlier one.
            for (const auto& alias : item.aliases) index.aliases.emplace(alias, at);
            index.items.push_back(std::move(item));
        }
        return index;
    }();
    return built;
}

constexpr std::array<const char*, 12> frequent = {"joy",  "heart", "thumbsup", "sob",      "smile", "fire",
                                                  "clap", "pray",  "wave",     "thinking", "eyes",  "tada"};

struct Match {
    int rank = 0;
    std::string_view name;
};

std::size_t characters(std::string_view text) { return templatetext::count(text); }

// The item's best match for one word, or nothing. Lower ranks are better and aliases beat keys at
// each level: equal 0 or 1, beginning 2 or 3, inside 4 or 5. For "heart", an alias "heart" ranks
// 0, "heart_eyes" 2 and "broken_heart" 4.
std::optional<Match> best(const Item& item, std::string_view word) {
    std::optional<Match> found;
    // A word of one character counts only as a whole name or its beginning, not inside one.
    const bool two = characters(word) >= 2;
    auto consider = [&](const std::string& candidate, int equal, int begins, int contains) {
        int rank = -1;
        if (candidate == word)
            rank = equal;
        else if (candidate.compare(0, word.size(), word) == 0)
            rank = begins;
        else if (two && candidate.find(word) != std::string::npos)
            rank = contains;
        if (rank < 0) return;
        // On equal rank the shorter name wins, and on equal length the one considered first. The
        // view stored stays valid because `candidate` refers to a string of the item itself.
        if (!found || rank < found->rank || (rank == found->rank && characters(candidate) < characters(found->name)))
            found = Match{rank, candidate};
    };
    for (const auto& alias : item.aliases) consider(alias, 0, 2, 4);
    for (const auto& key : item.keys) consider(key, 1, 3, 5);
    return found;
}

SlashEntry row(const Item& item, std::string name, std::string_view skin) {
    SlashEntry entry;
    entry.name = std::move(name);
    std::string symbol = toned(item.symbol, item.skin, skin);
    entry.title = symbol + "  " + item.title;
    entry.insert = std::move(symbol);
    return entry;
}

}  // namespace

std::string toned(std::string_view symbol, bool takesSkin, std::string_view skin) {
    const std::string modifier = SkinTone::modifier(skin);
    if (!takesSkin || modifier.empty() || symbol.find("\u200D") != std::string_view::npos) return std::string(symbol);
    // The modifier goes in front of the selector, which keeps its place before whatever follows.
    const std::size_t selector = symbol.find("\uFE0F");
    if (selector != std::string_view::npos)
        return std::string(symbol.substr(0, selector)) + modifier + std::string(symbol.substr(selector));
    // After the first scalar.
    std::size_t first = 1;
    while (first < symbol.size() && (static_cast<unsigned char>(symbol[first]) & 0xC0) == 0x80) ++first;
    // `first` now covers the lead byte and its continuation bytes (10xxxxxx): 4 for U+1F44B, which
    // is F0 9F 91 8B.
    return std::string(symbol.substr(0, first)) + modifier + std::string(symbol.substr(first));
}

std::size_t count() { return index().items.size(); }

std::vector<SlashEntry> matches(std::string_view typed, std::string_view skin, std::size_t limit) {
    const Index& table = index();
    const std::string query = templatetext::lowercased(typed);
    std::vector<SlashEntry> rows;
    if (query.empty()) {
        for (const char* alias : frequent) {
            if (rows.size() >= limit) break;
            auto found = table.aliases.find(alias);
            if (found != table.aliases.end()) rows.push_back(row(table.items[found->second], alias, skin));
        }
        return rows;
    }
    const std::vector<std::string> queryWords = words(query);
    // Without this return a query of spaces would match every item, since no word could fail.
    if (queryWords.empty()) return rows;
    struct Hit {
        int rank;
        std::string_view name;
        std::size_t index;
        std::size_t nameLength;
    };
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < table.items.size(); ++i) {
        int rank = 0;
        std::string_view name;
        bool all = true;
        for (std::size_t w = 0; w < queryWords.size(); ++w) {
            auto match = best(table.items[i], queryWords[w]);
            if (!match) {
                all = false;
                break;
            }
            rank += match->rank;
            // The row is named after what the first word matched; later words only affect the
            // rank.
            if (w == 0) name = match->name;
        }
        if (all) hits.push_back({rank, name, i, characters(name)});
    }
    // Equal sums are ordered by shorter name, then by table position.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.nameLength != b.nameLength) return a.nameLength < b.nameLength;
        return a.index < b.index;
    });
    for (std::size_t i = 0; i < hits.size() && i < limit; ++i)
        rows.push_back(row(table.items[hits[i].index], std::string(hits[i].name), skin));
    return rows;
}

}  // namespace moxel::EmojiIndex
