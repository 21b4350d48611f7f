/*
 * Recognises an emoji query in the text before the caret, follows it key by key and picks the rows
 * for it. `typing` reads the query from the caret's line and `query` changes it by one key; both
 * use the same character test and length limit. From these two, an empty string means a query with
 * nothing typed yet, while no value means there is no query. `rows` then filters, merges and sorts
 * the emoticon and named rows for that text.
 */
#include "Emoji/EmojiMenu.h"

#include <algorithm>
#include <set>

#include "Text/TemplateText.h"

namespace moxel::EmojiMenu {

namespace {

// Counted in characters, not bytes: 40 are accepted, and one more ends the query.
constexpr std::size_t longestQuery = 40;

bool mark(std::string_view character) {
    return character.size() == 1 && emoticonMarks.find(character[0]) != std::string_view::npos;
}

// Only the first scalar of a letter or number is tested, so a letter with a combining accent
// passes. A space fails, which is how it ends a query.
bool queryCharacter(std::string_view character) {
    return mark(character) || templatetext::isLetterOrNumberScalar(templatetext::firstScalar(character));
}

}  // namespace

const std::vector<SlashEntry>& faces() {
    static const std::vector<SlashEntry> built = [] {
        // Two names may carry the same emoji, as ")" and "-)" do; `rows` keeps both.
        const std::vector<std::pair<const char*, const char*>> table = {
            {")", "\U0001F60A"}, {"-)", "\U0001F60A"}, {"D", "\U0001F603"}, {"(", "\U0001F622"},
            {"'(", "\U0001F62D"}, {"')", "\U0001F602"}, {"P", "\U0001F61B"}, {"/", "\U0001F615"},
            {"|", "\U0001F610"}, {"O", "\U0001F62E"}, {"*", "\U0001F618"}, {"3", "\U0001F63A"},
        };
        std::vector<SlashEntry> rows;
        for (const auto& [name, emoji] : table) {
            SlashEntry row;
            row.name = name;
            row.title = emoji;
            row.insert = emoji;
            rows.push_back(std::move(row));
        }
        return rows;
    }();
    return built;
}

std::optional<std::string> trigger(std::string_view text) {
    const std::string trimmed = templatetext::trimWhiteSpaceAndLineBreaks(text);
    const auto characters = templatetext::characters(trimmed);
    if (characters.empty() || characters.size() > 3) return std::nullopt;
    for (auto c : characters) {
        // Trimming cleared only the ends, so white space between two marks is refused here. With
        // the default marks, "::" passes and ":-" does not.
        const char32_t first = templatetext::firstScalar(c);
        if (templatetext::isLetterOrNumberScalar(first) || templatetext::isWhiteSpaceScalar(first) || c == "/" ||
            mark(c))
            return std::nullopt;
    }
    return trimmed;
}

std::optional<std::string> typing(std::string_view prefix, std::string_view trigger) {
    if (trigger.empty()) return std::nullopt;
    auto characters = templatetext::characters(prefix);
    std::size_t lineStart = 0;
    // Ends up as the index after the last line break, or 0 without one.
    for (std::size_t i = 0; i < characters.size(); ++i)
        if (templatetext::isLineBreak(characters[i])) lineStart = i + 1;
    std::optional<std::size_t> found;
    std::size_t offset = 0;  // bytes from the line start
    // `characters` holds views into `prefix`, so the pointer difference turns a character index
    // into a byte offset. When the text ends in a line break, the line is empty.
    const std::string_view line =
        lineStart < characters.size() ? prefix.substr(std::size_t(characters[lineStart].data() - prefix.data()))
                                      : std::string_view();
    std::size_t afterFound = 0;
    for (std::size_t i = lineStart; i < characters.size(); ++i) {
        const bool boundary = i == lineStart || characters[i - 1] == " " || characters[i - 1] == "\t";
        // The loop goes on after a match so that the last trigger wins: with "::", the line "::a
        // ::sm" gives "sm". In "12::30" the trigger follows a digit and does not count.
        if (boundary && line.substr(offset, trigger.size()) == trigger) {
            found = i;
            afterFound = offset + trigger.size();
        }
        offset += characters[i].size();
    }
    if (!found) return std::nullopt;
    const std::string_view rest = line.substr(afterFound);
    const auto queryCharacters = templatetext::characters(rest);
    if (queryCharacters.size() > longestQuery) return std::nullopt;
    for (auto c : queryCharacters)
        if (!queryCharacter(c)) return std::nullopt;
    return templatetext::lowercased(rest);
}

std::optional<std::string> query(std::string_view current, std::string_view key) {
    if (key == "\b") {
        // There is no query character left to remove, so the backspace ends the query.
        if (current.empty()) return std::nullopt;
        auto characters = templatetext::characters(current);
        // The size of the last character is in bytes, so a whole character goes, however long its
        // encoding.
        return std::string(current.substr(0, current.size() - characters.back().size()));
    }
    auto characters = templatetext::characters(key);
    if (characters.size() != 1 || !queryCharacter(characters.front())) return std::nullopt;
    std::string next = std::string(current) + templatetext::lowercased(key);
    if (templatetext::count(next) > longestQuery) return std::nullopt;
    return next;
}

std::vector<SlashEntry> rows(const std::vector<SlashEntry>& faces, const std::vector<SlashEntry>& named,
                             std::string_view typed, std::size_t limit) {
    const std::string query = templatetext::lowercased(typed);
    struct Ranked {
        int rank;
        std::size_t length;
        const SlashEntry* row;
    };
    std::vector<Ranked> ranked;
    std::set<std::string> inserted;
    auto take = [&](const SlashEntry& row, bool emoticon) {
        const std::string name = templatetext::lowercased(row.name);
        // Rank 0 is a name beginning with the query, 2 one that contains it further in; 1 is given
        // to every row when the query is empty. For ")", the row ")" comes before "-)" and "')".
        int rank = 1;
        if (!query.empty()) {
            if (name.compare(0, query.size(), query) == 0)
                rank = 0;
            else if (name.find(query) != std::string::npos)
                rank = 2;
            else
                return;
        }
        if (!row.insert) return;
        // Only rows that met the query are recorded in `inserted`, so an emoticon filtered out
        // above does not hide a named row with the same emoji.
        if (!emoticon && inserted.count(*row.insert)) return;
        inserted.insert(*row.insert);
        ranked.push_back({rank, templatetext::count(row.name), &row});
    };
    // Emoticons must go first: named rows are checked against them, and the stable sort leaves
    // them ahead on equal rank and length.
    for (const auto& row : faces) take(row, true);
    for (const auto& row : named) take(row, false);
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.length < b.length;
    });
    std::vector<SlashEntry> shown;
    for (std::size_t i = 0; i < ranked.size() && i < limit; ++i) shown.push_back(*ranked[i].row);
    return shown;
}

}  // namespace moxel::EmojiMenu
