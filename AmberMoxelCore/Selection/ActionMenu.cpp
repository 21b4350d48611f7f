/*
 * Turns menu items and a typed query into the rows to show. rows() normalizes the query and picks
 * a path: the arguments of a drilled item, browse() for an empty query, or a ranked search. When
 * the search finds nothing, noted() tries to read the query as an item's name followed by a free
 * note. guess() then works on a finished row list and offers the rest of a title or label the user
 * has begun. The only state kept between calls is one collator per thread.
 */
#include "Selection/ActionMenu.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "Platform/Graphemes.h"
#include "Platform/Platform.h"
#include "Platform/TextAnalysis.h"
#include "Selection/SelectionAction.h"

namespace moxel::ActionMenu {

namespace {

bool whiteOrBreak(char32_t c) { return graphemes::isWhiteSpaceScalar(c) || graphemes::isLineBreakScalar(c); }

// An empty `start` matches everything, as an empty piece does in has(); a drilled item thus lists
// all its arguments before anything is typed.
bool beginsWith(std::string_view text, std::string_view start) {
    return start.empty() || graphemes::startsWith(text, start).has_value();
}

bool has(std::string_view text, std::string_view piece) { return piece.empty() || graphemes::contains(text, piece); }

bool anyCharacter(std::string_view text, bool (*test)(std::string_view)) {
    bool found = false;
    graphemes::forEach(text, [&](std::size_t start, std::size_t end) {
        // `found` is overwritten for each character, so the result relies on the walk stopping at
        // the first hit.
        found = test(text.substr(start, end - start));
        return !found;
    });
    return found;
}

bool letterOrDigit(std::string_view character) {
    return graphemes::isLetter(character) || graphemes::isNumber(character);
}

// The comparison file browsers sort names with: the user's locale, numbers by value.
icu::Collator* labelCollator() {
    // Built on a thread's first use and then kept, so a later change of the default locale does
    // not reach that thread. A failure is kept as well, as null.
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = icu::Locale::getDefault();
        // The POSIX variant collates in ASCII order, which would put "Zoo" before "apple"; the
        // root locale gives ordinary alphabetical order.
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !made) return std::unique_ptr<icu::Collator>();
        // Secondary strength ignores case but still tells accents apart. Numeric collation puts
        // "Item 2" before "Item 10".
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return made;
    }();
    return collator.get();
}

void sortByLabel(std::vector<Row>& rows) {
    icu::Collator* collator = labelCollator();
    // Labels that differ only in case compare equal here, and the stable sort leaves them in the
    // order of their items.
    std::stable_sort(rows.begin(), rows.end(), [collator](const Row& a, const Row& b) {
        // Without a collator the labels are ordered by their bytes.
        if (!collator) return a.label < b.label;
        UErrorCode status = U_ZERO_ERROR;
        return collator->compareUTF8(a.label, b.label, status) == UCOL_LESS;
    });
}

std::string argumentAside(const Item& item, const std::string& argument) {
    std::string aside = item.title;
    // Only general items mark the argument that is currently set.
    if (item.scope == Scope::general && item.current == argument) aside += currentMark;
    return aside;
}

// Here the argument is the main text and the item's title moves to the side; wholeRow() shows the
// item itself.
Row argumentRow(const Item& item, const std::string& argument, std::string match) {
    Row row;
    row.label = argument;
    row.title = argument;
    row.aside = argumentAside(item, argument);
    row.id = item.id;
    row.argument = argument;
    row.match = std::move(match);
    row.scope = item.scope;
    row.symbol = item.symbol;
    return row;
}

// Used for items without arguments; those with arguments get one row for each of them. noted()
// replaces the aside once it knows the note.
Row wholeRow(const Item& item, std::string match) {
    Row row;
    row.label = item.name;
    row.title = item.title;
    row.aside = item.takesNote ? hint : item.title;
    row.id = item.id;
    row.match = std::move(match);
    row.sigil = true;
    row.scope = item.scope;
    row.symbol = item.symbol;
    return row;
}

// `group` is the heading and goes on the first row only, so an item with three arguments does not
// repeat it.
void itemRows(const Item& item, const std::optional<std::string>& group, std::vector<Row>& out) {
    if (item.arguments.empty()) {
        Row row = wholeRow(item, "");
        row.group = group;
        out.push_back(std::move(row));
        return;
    }
    bool first = true;
    for (const std::string& argument : item.arguments) {
        Row row = argumentRow(item, argument, "");
        if (first) row.group = group;
        first = false;
        out.push_back(std::move(row));
    }
}

// Edit distance in characters, where an insertion, a removal or a replacement costs 1. One array
// serves for the whole table: before it is overwritten, costs[j] still holds the previous row's
// value, and `diagonal` keeps the previous row's value at j - 1. "sumarize" against "summarize"
// gives 1.
int distance(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    std::vector<int> costs(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) costs[j] = int(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = costs[0];
        costs[0] = int(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            int above = costs[j];
            int substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            costs[j] = std::min({above + 1, costs[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return costs[b.size()];
}

bool close(std::string_view typed, std::string_view key) {
    if (typed == key) return true;
    std::vector<std::string_view> a = graphemes::split(typed);
    std::vector<std::string_view> b = graphemes::split(key);
    // One typing slip is forgiven, but only when both words have at least four characters; in
    // shorter words a single edit too easily makes a different word, so "fox" does not pass for
    // "fix".
    return a.size() >= 4 && b.size() >= 4 && distance(a, b) <= 1;
}

}  // namespace

Item Item::make(std::string id, std::string title, std::string source, std::vector<std::string> arguments,
                bool takesNote, std::optional<std::string> name, std::string category, Scope scope,
                std::optional<std::string> current, std::string symbol) {
    Item item;
    // Has to come before `title` is moved from below, since the slug is made from it.
    item.name = name ? std::move(*name) : slug(title);
    item.id = std::move(id);
    item.title = std::move(title);
    item.source = std::move(source);
    item.arguments = std::move(arguments);
    item.takesNote = takesNote;
    // General items go under the settings group whatever category was passed.
    item.category = scope == Scope::general ? std::string(settingsGroup) : std::move(category);
    item.scope = scope;
    item.current = std::move(current);
    item.symbol = std::move(symbol);
    return item;
}

std::string Item::aside() const { return takesNote && arguments.empty() ? std::string(hint) : title; }

// Trims before looking for the slash, so " /Fix" becomes "fix". Only one slash is removed.
std::string normalized(std::string_view query) {
    std::string lower = graphemes::lowercased(graphemes::trim(query, whiteOrBreak));
    if (!lower.empty() && lower.front() == '/') lower.erase(0, 1);
    return lower;
}

std::string slug(std::string_view title) { return SelectionAction::slug(title); }

std::string scope(const std::optional<std::string>& text) {
    // A selection of nothing but white space counts as no selection.
    if (!text || graphemes::trim(*text, whiteOrBreak).empty()) return "nothing selected";
    int64_t words = 0;
    Platform::text()->enumerate(TextUnit::word, *text, [&](TextRange range) {
        // A word needs a letter to count, so a bare number is not one; a sentence may consist of
        // digits alone.
        if (anyCharacter(range.of(*text), graphemes::isLetter)) ++words;
        return true;
    });
    int64_t sentences = 0;
    Platform::text()->enumerate(TextUnit::sentence, *text, [&](TextRange range) {
        if (anyCharacter(range.of(*text), letterOrDigit)) ++sentences;
        return true;
    });
    auto phrase = [](int64_t n, const char* one, const char* many) {
        // Text with no countable word, such as "42", still reads "on 1 word" instead of zero.
        int64_t shown = n < 2 ? 1 : n;
        return "on " + std::to_string(shown) + " " + (shown == 1 ? one : many);
    };
    // Short selections are counted in words and longer ones in sentences: one sentence of three
    // words gives "on 3 words", one of six words gives "on 1 sentence".
    if (sentences >= 2 || words >= 5) return phrase(sentences, "sentence", "sentences");
    return phrase(words, "word", "words");
}

std::vector<Row> rows(const std::vector<Item>& items, std::string_view query, const std::optional<Item>& drilled) {
    std::string q = normalized(query);
    // Inside a drilled item the other items play no part. Arguments that begin with the query come
    // before those that merely contain it, and both sets keep the item's own order.
    if (drilled) {
        std::vector<Row> first;
        std::vector<Row> rest;
        for (const std::string& argument : drilled->arguments) {
            std::string lower = graphemes::lowercased(argument);
            if (!has(lower, q)) continue;
            Row row = argumentRow(*drilled, argument, q);
            if (beginsWith(lower, q)) {
                first.push_back(std::move(row));
            } else {
                rest.push_back(std::move(row));
            }
        }
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    }
    if (q.empty()) return browse(items);

    // Ranks from best to worst: 0 title or name begins with the query, 1 an argument begins with
    // it, 2 title or name contains it, 3 an argument contains it. With "fr", an argument "French"
    // lands in 1 and a title "Refresh" in 2.
    std::vector<Row> buckets[4];
    for (const Item& item : items) {
        std::string t = graphemes::lowercased(item.title);
        std::string n = graphemes::lowercased(item.name);
        int bucket = -1;
        if (beginsWith(t, q) || beginsWith(n, q)) {
            bucket = 0;
        } else if (has(t, q) || has(n, q)) {
            bucket = 2;
        }
        if (bucket >= 0) {
            if (item.arguments.empty()) {
                buckets[bucket].push_back(wholeRow(item, q));
            } else {
                // The item matched by its title or name, not by these arguments, so the rows carry
                // an empty match.
                for (const std::string& argument : item.arguments) buckets[bucket].push_back(argumentRow(item, argument, ""));
            }
            // All arguments of this item are listed already; going on would add the matching ones
            // a second time.
            continue;
        }
        for (const std::string& argument : item.arguments) {
            std::string lower = graphemes::lowercased(argument);
            if (beginsWith(lower, q)) {
                buckets[1].push_back(argumentRow(item, argument, q));
            } else if (has(lower, q)) {
                buckets[3].push_back(argumentRow(item, argument, q));
            }
        }
    }
    // Only argument hits are sorted, as they come from different items. Buckets 0 and 2 keep the
    // item order, which holds each item's arguments together.
    sortByLabel(buckets[1]);
    sortByLabel(buckets[3]);
    std::vector<Row> out;
    for (auto& bucket : buckets) out.insert(out.end(), bucket.begin(), bucket.end());
    if (out.empty()) return noted(items, q);
    return out;
}

std::vector<Row> browse(const std::vector<Item>& items) {
    std::vector<std::string> plain;    // categories of items acting on the selection, first seen first
    std::vector<std::string> general;  // categories of general items
    bool anyGeneral = false;
    bool anyEmpty = false;
    // Adds a category once, at its first appearance, so group order follows item order.
    auto note = [](std::vector<std::string>& list, const std::string& category) {
        if (std::find(list.begin(), list.end(), category) == list.end()) list.push_back(category);
    };
    for (const Item& item : items) {
        if (item.category.empty()) anyEmpty = true;
        if (item.scope == Scope::general) {
            anyGeneral = true;
            note(general, item.category);
        }
    }
    for (const Item& item : items) {
        if (item.scope != Scope::general) note(plain, item.category);
    }
    std::vector<std::string> groups;
    // These two come first, in this order, wherever their items stand in the list.
    for (const char* standard : {SelectionAction::intelligence, SelectionAction::transform}) {
        if (std::find(plain.begin(), plain.end(), standard) != plain.end()) groups.push_back(standard);
    }
    for (const std::string& category : plain) {
        bool standard = category == SelectionAction::intelligence || category == SelectionAction::transform;
        // Of the remaining categories, one that general items share is left to the loop below and
        // so comes after the others.
        bool shared = std::find(general.begin(), general.end(), category) != general.end();
        if (!standard && !shared) groups.push_back(category);
    }
    for (const std::string& category : general) groups.push_back(category);

    std::vector<Row> out;
    // Headings are dropped when they would tell nothing, with fewer than two groups and no general
    // items. One item without a category also makes the list flat, in the original item order.
    if ((groups.size() < 2 && !anyGeneral) || anyEmpty) {
        for (const Item& item : items) itemRows(item, std::nullopt, out);
        return out;
    }
    for (const std::string& group : groups) {
        bool first = true;
        for (const Item& item : items) {
            if (item.category != group) continue;
            // Only the group's first item passes the heading on, and itemRows() puts it on that
            // item's first row.
            itemRows(item, first ? std::optional<std::string>(group) : std::nullopt, out);
            first = false;
        }
    }
    return out;
}

// For "fix gramar keep tone" and an item titled "Fix Grammar", the two title words fit, the second
// with one slip, and "keep tone" becomes the note.
std::vector<Row> noted(const std::vector<Item>& items, std::string_view query) {
    std::vector<std::string> typed;
    for (std::string& word : graphemes::wordsAtWhiteSpace(query)) typed.push_back(graphemes::lowercased(word));
    std::vector<Row> out;
    for (const Item& item : items) {
        if (!item.takesNote || !item.arguments.empty()) continue;
        std::vector<std::string> titleKey;
        for (std::string& word : graphemes::wordsAtWhiteSpace(item.title)) titleKey.push_back(graphemes::lowercased(word));
        std::optional<std::size_t> fitted;
        // The title is tried word by word first, then the name as a single word; the first that
        // fits decides where the note starts.
        for (const std::vector<std::string>& key : {titleKey, std::vector<std::string>{item.name}}) {
            // Every key word needs a typed partner, so a query shorter than the key cannot fit.
            // This also keeps typed[i] in range below.
            if (key.empty() || typed.size() < key.size()) continue;
            bool fits = true;
            for (std::size_t i = 0; i < key.size() && fits; ++i) fits = close(typed[i], key[i]);
            if (fits) {
                fitted = key.size();
                break;
            }
        }
        if (!fitted) continue;
        std::optional<std::string> noteText;
        for (std::size_t i = *fitted; i < typed.size(); ++i) {
            // The note is rebuilt from the lowercased words with single spaces between them. It
            // stays unset when nothing follows the key, and the row then shows the hint.
            noteText = noteText ? *noteText + " " + typed[i] : typed[i];
        }
        Row row = wholeRow(item, "");
        row.note = noteText;
        row.aside = noteText ? "+ " + *noteText : std::string(hint);
        out.push_back(std::move(row));
    }
    return out;
}

std::optional<std::string> guess(const std::vector<Row>& rows, int index, std::string_view query) {
    std::string q = normalized(query);
    // An index outside the list, such as -1 for no chosen row, gives no guess.
    if (q.empty() || index < 0 || index >= int(rows.size())) return std::nullopt;
    const Row& row = rows[std::size_t(index)];
    std::size_t typed = graphemes::count(q);
    for (const std::string* candidate : {&row.title, &row.label}) {
        std::string lower = graphemes::lowercased(*candidate);
        // The candidate must be longer than the query; a fully typed title has nothing left to
        // offer.
        if (beginsWith(lower, q) && graphemes::count(lower) > typed) {
            // Cuts by character count on the original text, because lowercasing can change byte
            // lengths, and so keeps its capitals: "tra" on "Translate" gives "nslate".
            return candidate->substr(graphemes::offsetAfter(*candidate, typed));
        }
    }
    return std::nullopt;
}

}  // namespace moxel::ActionMenu
