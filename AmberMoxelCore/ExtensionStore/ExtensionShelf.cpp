/*
 * Builds the shelf of extension tiles from installed packages, files that could not be loaded and
 * library entries, and works out its filters and examples. `make` collects the three groups
 * separately, drops tiles that miss the search, sorts each group by name and divides them into
 * `knows` and `canLearn`. `effective`, `chips` and `filtered` take the resulting shelf, so their
 * counts and choices concern only the tiles left by the search. `demo` splits a recorded use into
 * command and argument, and the command found that way also becomes a library tile's searched
 * text.
 */
#include "ExtensionStore/ExtensionShelf.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "ExtensionStore/ShelfText.h"
#include "Platform/Graphemes.h"

namespace moxel {

namespace {

using Entry = ExtensionRegistry::Entry;
using Item = ExtensionShelf::Item;

// Names and ids are copied out first because the tiles are moved into their new order. `nameOrder`
// has to return each position exactly once: a repeated one would yield a moved-from tile, a
// missing one would lose a tile.
void byName(std::vector<Item>& items) {
    std::vector<std::string> names, ids;
    for (const Item& item : items) {
        names.push_back(item.name);
        ids.push_back(item.id);
    }
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (size_t i : ShelfText::nameOrder(names, ids)) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

// A tile's searched texts, in order: name, summary, command, capability, author, tags.
std::vector<std::string_view> texts(std::string_view name, std::string_view summary,
                                    const std::optional<std::string>& command,
                                    const std::optional<std::string>& capability, std::string_view author,
                                    const std::vector<std::string>& tags) {
    // A missing command or capability becomes an empty view, so the positions of the other texts
    // do not shift. The views borrow the caller's strings and must be used while those live.
    std::vector<std::string_view> result = {name, summary, command ? std::string_view(*command) : std::string_view(),
                                            capability ? std::string_view(*capability) : std::string_view(), author};
    result.insert(result.end(), tags.begin(), tags.end());
    return result;
}

std::vector<std::string_view> texts(const Item& item) {
    return texts(item.name, item.summary, item.command, item.capability, item.author, item.tags);
}

// The position of the first entry with that id, or npos.
size_t firstEntry(const std::vector<Entry>& library, const std::string& id) {
    for (size_t i = 0; i < library.size(); ++i) {
        if (library[i].id == id) return i;
    }
    return std::string::npos;
}

bool isBlank(char32_t c) { return c == ' ' || c == '\t'; }

// Spaces and tabs off both ends (line breaks stay).
std::string trimmedBlanks(const std::string& text) {
    // Working on bytes is enough, as no byte of a multi-byte UTF-8 character equals a space or a
    // tab.
    size_t start = 0, end = text.size();
    while (start < end && isBlank(text[start])) ++start;
    while (end > start && isBlank(text[end - 1])) --end;
    return text.substr(start, end - start);
}

// The first white-space character (line breaks included), or npos.
size_t firstWhiteSpace(const std::string& text) {
    // The multi-byte cases test for lead bytes, which cannot occur inside another character in
    // valid UTF-8, so the position returned is the start of a character.
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return i;
        // U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 in UTF-8.
        if (c == 0xC2 && i + 1 < text.size()) {
            unsigned char d = static_cast<unsigned char>(text[i + 1]);
            if (d == 0x85 || d == 0xA0) return i;
        }
        // Near the end of the text `compare` sees fewer than three bytes and reports a difference,
        // so no length check is needed.
        if (c == 0xE1 && text.compare(i, 3, "\xE1\x9A\x80") == 0) return i;
        if (c == 0xE2 && i + 2 < text.size()) {
            unsigned char d = static_cast<unsigned char>(text[i + 1]), e = static_cast<unsigned char>(text[i + 2]);
            // The third byte of U+2000 to U+200A runs from 0x80 to 0x8A; 0xA8, 0xA9 and 0xAF are
            // U+2028, U+2029 and U+202F.
            if (d == 0x80 && (e <= 0x8A || e == 0xA8 || e == 0xA9 || e == 0xAF)) return i;
            if (d == 0x81 && e == 0x9F) return i;
        }
        if (c == 0xE3 && text.compare(i, 3, "\xE3\x80\x80") == 0) return i;
    }
    return std::string::npos;
}

}  // namespace

const std::vector<ExtensionRegistry::Entry>& ExtensionShelf::Library::entries() const {
    // A lasting empty list lets the method return a reference even when no library list is set.
    static const std::vector<ExtensionRegistry::Entry> none;
    return entries_ ? *entries_ : none;
}

ExtensionShelf::EntryRef ExtensionShelf::Item::update() const {
    // A tile that is not in the `Knows` state has no update to offer, so the result is empty.
    if (auto* knows = std::get_if<Knows>(&state)) return knows->update;
    return {};
}

std::string ExtensionShelf::Item::line() const {
    // The failure comes before any command, so a broken extension is not presented by a command
    // that cannot run.
    if (broken) return "Can’t run";
    if (command) return *command;
    if (capability) return *capability;
    return "Extension";
}

std::vector<ExtensionShelf::Item> ExtensionShelf::Shelf::items() const {
    std::vector<Item> all = knows;
    all.insert(all.end(), canLearn.begin(), canLearn.end());
    return all;
}

bool ExtensionShelf::matches(std::string_view query, const std::vector<std::string>& texts) {
    return ShelfText::matches(query, texts);
}

// Sorting happens within the groups, not across them: `canLearn` holds switched-off packages, then
// unreadable files, then library entries, each part in name order.
ExtensionShelf::Shelf ExtensionShelf::make(const Inputs& inputs, std::string_view query) {
    const std::vector<Entry>& library = inputs.library.entries();
    // Ids that already get a tile as a package or a broken file; the library loop skips them so
    // that no extension shows up a second time. The views point into `inputs`, which outlives the
    // set.
    std::unordered_set<std::string_view> known;
    for (const auto& package : inputs.installed) known.insert(package.id);
    for (const auto& file : inputs.broken) known.insert(file.id);

    auto byOthers = [&](const std::string& id) {
        // An id listed as community counts as made by others even if it is in another set too; so
        // does an id found in none of the sets.
        return inputs.fromCommunity.count(id) > 0 || (!inputs.fromLibrary.count(id) && !inputs.builtIn.count(id));
    };
    // The query's words, folded once for every tile.
    const std::vector<std::string> words = ShelfText::words(query);
    auto matching = [&](const Item& item) { return ShelfText::matches(words, texts(item)); };

    // A tile is made and kept only when it matches the query: the shelf is made again for every
    // key typed, and most tiles drop out. Tiles refer to the library's entries, never copy them.
    // Each installed package's first library entry and first newer one, found in one pass over
    // the library (a package installed twice is looked up on its own).
    const size_t none = std::string::npos;
    std::unordered_map<std::string_view, size_t> installedAt;
    std::vector<size_t> firstOf(inputs.installed.size(), none), newerOf(inputs.installed.size(), none);
    std::vector<bool> twice(inputs.installed.size(), false);
    for (size_t k = 0; k < inputs.installed.size(); ++k) {
        // `emplace` fails for the second package with the same id. That one is marked for its own
        // lookup, while the first keeps its place in the map.
        if (!installedAt.emplace(inputs.installed[k].id, k).second) twice[k] = true;
    }
    for (size_t i = 0; i < library.size() && !installedAt.empty(); ++i) {
        auto found = installedAt.find(library[i].id);
        if (found == installedAt.end()) continue;
        const size_t k = found->second;
        // Both positions are the first in library order, so `newerOf` is not necessarily the
        // newest version. If entries 0, 1 and 2 share the id and `isUpdate` accepts 1 and 2,
        // `firstOf` becomes 0 and `newerOf` 1.
        if (firstOf[k] == none) firstOf[k] = i;
        if (newerOf[k] == none && ExtensionRegistry::isUpdate(library[i].version, inputs.installed[k].version))
            newerOf[k] = i;
    }

    std::vector<Item> installed;
    installed.reserve(inputs.installed.size());
    for (size_t k = 0; k < inputs.installed.size(); ++k) {
        const ExtensionPackage& package = inputs.installed[k];
        // A repeated package may have a different version from the first one, so its update is
        // judged against its own version.
        if (twice[k]) {
            firstOf[k] = firstEntry(library, package.id);
            for (size_t i = 0; i < library.size(); ++i) {
                if (library[i].id == package.id && ExtensionRegistry::isUpdate(library[i].version, package.version)) {
                    newerOf[k] = i;
                    break;
                }
            }
        }
        Item item;
        const size_t entry = firstOf[k];
        // A switched-off package is shown as one that can be learned, and a newer library version
        // is then not recorded on its tile.
        if (inputs.off.count(package.id)) {
            item.state = Item::CanLearn{};
        } else {
            Item::Knows knows;
            if (newerOf[k] != none) knows.update = inputs.library.at(newerOf[k]);
            item.state = std::move(knows);
        }
        item.id = package.id;
        item.name = package.name;
        item.version = package.version;
        item.author = package.author;
        item.summary = package.description;
        item.symbol = package.symbol();
        // The callbacks are optional; without one the tile has no such text and `line` falls
        // through to the next choice.
        item.command = inputs.command ? inputs.command(package) : std::nullopt;
        item.capability = inputs.capability ? inputs.capability(package) : std::nullopt;
        if (entry != std::string::npos) {
            item.entry = inputs.library.at(entry);
            // Tags come from the library alone, so a package it does not list cannot be found
            // through a tag filter.
            item.tags = library[entry].tags.value_or(std::vector<std::string>{});
        }
        item.local = true;
        item.builtIn = inputs.builtIn.count(package.id) > 0;
        item.fromLibrary = inputs.fromLibrary.count(package.id) > 0;
        item.network = package.network.value_or(false);
        item.byOthers = byOthers(package.id);
        // The test comes last because it reads the fields filled in above, the library's tags
        // among them.
        if (matching(item)) installed.push_back(std::move(item));
    }
    byName(installed);

    std::vector<Item> unreadable;
    for (const UnloadableFile& file : inputs.broken) {
        const size_t at = firstEntry(library, file.id);
        const Entry* entry = at == std::string::npos ? nullptr : &library[at];
        Item item;
        item.id = file.id;
        // The file's own name is preferred, then the library's, and the id when neither exists, so
        // that the tile can be named even if the file told nothing.
        item.name = file.name ? *file.name : entry ? entry->name : file.id;
        // The summary is among the searched texts, so a search can also find the tile by words of
        // the reason.
        item.summary = "Can’t run: " + file.reason;
        item.broken = file.reason;
        item.symbol = entry && entry->icon ? *entry->icon : "exclamationmark.triangle";
        if (entry) {
            item.author = entry->author;
            item.version = entry->version;
            item.tags = entry->tags.value_or(std::vector<std::string>{});
            item.entry = inputs.library.at(at);
        }
        item.fromLibrary = inputs.fromLibrary.count(file.id) > 0;
        item.byOthers = byOthers(file.id);
        if (matching(item)) unreadable.push_back(std::move(item));
    }
    byName(unreadable);

    // Library entries are searched in place; a tile is made only for an entry that matches.
    static const std::vector<std::string> noTags;
    std::vector<Item> available;
    for (size_t i = 0; i < library.size(); ++i) {
        const Entry& entry = library[i];
        if (known.count(entry.id)) continue;
        auto uses = inputs.uses.find(entry.id);
        // The library entry's command is derived from its recorded uses, since there is no
        // installed package to ask.
        std::optional<std::string> typed =
            uses == inputs.uses.end() ? std::nullopt : command(std::optional<ExtensionUses>(uses->second));
        std::optional<std::string> capability = inputs.libraryLine ? inputs.libraryLine(entry) : std::nullopt;
        const std::vector<std::string>& tags = entry.tags ? *entry.tags : noTags;
        // The views passed here point at `typed` and `capability`, which may therefore be moved
        // into the tile only after this test.
        if (!ShelfText::matches(words, texts(entry.name, entry.description, typed, capability, entry.author, tags)))
            continue;
        Item item;
        item.id = entry.id;
        item.name = entry.name;
        item.author = entry.author;
        item.version = entry.version;
        item.summary = entry.description;
        item.symbol = entry.icon.value_or("puzzlepiece.extension");
        item.command = std::move(typed);
        item.capability = std::move(capability);
        item.tags = tags;
        item.entry = inputs.library.at(i);
        item.fromLibrary = true;
        item.network = std::find(entry.capabilities.begin(), entry.capabilities.end(), "network") != entry.capabilities.end();
        // The entry states its own source, so the sets of ids used for installed packages are not
        // consulted.
        item.byOthers = entry.source == ExtensionRegistry::Source::community;
        available.push_back(std::move(item));
    }
    byName(available);

    // Every tile kept above matches the query.
    Shelf shelf;
    // Known tiles are moved out first; what remains in `installed` is picked up by the loop over
    // the groups.
    for (auto& item : installed) {
        if (item.knows()) shelf.knows.push_back(std::move(item));
    }
    // Moving tiles out does not shrink `installed`, hence the subtraction. With 5 installed of
    // which 3 are known, 1 unreadable and 10 available, room is made for 2 + 1 + 10 = 13.
    shelf.canLearn.reserve(installed.size() - shelf.knows.size() + unreadable.size() + available.size());
    for (auto* group : {&installed, &unreadable, &available}) {
        for (auto& item : *group) {
            // Tiles already moved to `knows` are still in `installed` as emptied objects and must
            // not be added again. A tile without an id is left out as well.
            if (!item.id.empty() && !item.knows()) shelf.canLearn.push_back(std::move(item));
        }
    }
    return shelf;
}

std::vector<ExtensionShelf::Item> ExtensionShelf::filtered(const Shelf& shelf, const Filter& filter) {
    switch (filter.which) {
    case Filter::Kind::all: return shelf.items();
    case Filter::Kind::knows: return shelf.knows;
    case Filter::Kind::canLearn: return shelf.canLearn;
    case Filter::Kind::kind: {
        std::vector<Item> result;
        for (const Item& item : shelf.items()) {
            // Tags are compared exactly, including case; the upper-cased chip title is not what is
            // searched for.
            if (std::find(item.tags.begin(), item.tags.end(), filter.tag) != item.tags.end()) result.push_back(item);
        }
        return result;
    }
    }
    // Reached only if `which` holds none of the listed values.
    return {};
}

// The filter to apply to this shelf: a choice that yields no tile gives way to "all" as long as
// there are tiles to show. With 0 known and 4 learnable tiles, "knows" becomes "all". On an empty
// shelf the choice is kept.
ExtensionShelf::Filter ExtensionShelf::effective(const Filter& chosen, const Shelf& shelf) {
    const bool anyTile = !shelf.knows.empty() || !shelf.canLearn.empty();
    bool yields = false;
    switch (chosen.which) {
    case Filter::Kind::all: yields = anyTile; break;
    case Filter::Kind::knows: yields = !shelf.knows.empty(); break;
    case Filter::Kind::canLearn: yields = !shelf.canLearn.empty(); break;
    case Filter::Kind::kind:
        for (const auto* group : {&shelf.knows, &shelf.canLearn}) {
            for (const Item& item : *group) {
                if (std::find(item.tags.begin(), item.tags.end(), chosen.tag) != item.tags.end()) yields = true;
            }
        }
        break;
    }
    return !yields && anyTile ? Filter::all() : chosen;
}

std::vector<ExtensionShelf::Chip> ExtensionShelf::chips(const Shelf& shelf, const Filter& chosen) {
    const size_t all = shelf.knows.size() + shelf.canLearn.size();
    // The three fixed chips are present even when their count is 0.
    std::vector<Chip> chips = {{Filter::all(), "All", int(all)},
                               {Filter::knowing(), "Knows", int(shelf.knows.size())},
                               {Filter::learnable(), "Can learn", int(shelf.canLearn.size())}};
    std::map<std::string, int> counts;
    for (const auto* group : {&shelf.knows, &shelf.canLearn}) {
        for (const Item& item : *group) {
            for (size_t i = 0; i < item.tags.size(); ++i) {
                // A tag listed twice on one tile counts once.
                if (std::find(item.tags.begin(), item.tags.begin() + long(i), item.tags[i]) == item.tags.begin() + long(i))
                    ++counts[item.tags[i]];
            }
        }
    }
    std::vector<std::pair<std::string, int>> kept;
    for (const auto& [tag, count] : counts) {
        bool isChosen = chosen.which == Filter::Kind::kind && chosen.tag == tag;
        // A tag carried by every tile would not narrow the shelf, so it gets a chip only while
        // chosen. Of 4 tiles, a tag on 4 is dropped and one on 3 is kept.
        if (size_t(count) < all || isChosen) kept.emplace_back(tag, count);
    }
    // Most frequent tags first, equal counts in tag order; this decides which five survive the cut
    // below.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    if (kept.size() > 5) kept.resize(5);
    for (const auto& [tag, count] : kept) {
        std::string title = tag;
        if (!title.empty()) {
            // The first character upper-cased, the rest unchanged.
            size_t length = 1;
            // The lead byte tells the length of the character in UTF-8: "é" begins with 0xC3, so
            // two bytes are upper-cased together instead of being torn apart.
            unsigned char lead = static_cast<unsigned char>(title[0]);
            if (lead >= 0xF0) length = 4;
            else if (lead >= 0xE0) length = 3;
            else if (lead >= 0xC0) length = 2;
            // The `min` matters for a title that breaks off inside a character: `substr` throws
            // when its start lies past the end.
            title = graphemes::uppercased(title.substr(0, length)) + title.substr(std::min(length, title.size()));
        }
        chips.push_back({Filter::ofKind(tag), title, count});
    }
    return chips;
}

std::optional<ExtensionShelf::Demo> ExtensionShelf::demo(const ExtensionUse& use) {
    if (!use.isTyped()) return std::nullopt;
    auto parts = use.parts();
    // Only text that begins with a slash can be shown as a command; an empty one is ruled out
    // before its first character is read.
    if (!parts || parts->typed.empty() || parts->typed[0] != '/') return std::nullopt;
    Demo demo;
    const std::string& typed = parts->typed;
    // Two slashes are a command by themselves and need no space after them: "//fix this" gives
    // "//" and "fix this". Split at white space like the others, it would give "//fix".
    if (typed.rfind("//", 0) == 0) {
        demo.command = "//";
        demo.argument = trimmedBlanks(typed.substr(2));
    } else if (size_t space = firstWhiteSpace(typed); space != std::string::npos) {
        demo.command = typed.substr(0, space);
        // The rest still starts with the separator, which trimming removes if it is a space or
        // tab: "/tone warm" gives "/tone" and "warm". A line break stays in the argument.
        demo.argument = trimmedBlanks(typed.substr(space));
    } else {
        demo.command = typed;
    }
    demo.result = parts->result;
    demo.menubar = use.menubar;
    return demo;
}

std::vector<ExtensionShelf::Demo> ExtensionShelf::demos(const std::string& id, const std::map<std::string, ExtensionUses>& uses) {
    std::vector<Demo> result;
    auto found = uses.find(id);
    if (found == uses.end()) return result;
    for (const ExtensionUse& use : found->second.uses) {
        // Uses that cannot be shown as a command are skipped, so there may be fewer demos than
        // uses.
        if (auto made = demo(use)) result.push_back(std::move(*made));
    }
    return result;
}

std::optional<std::string> ExtensionShelf::command(const std::optional<ExtensionUses>& uses) {
    if (!uses) return std::nullopt;
    for (const ExtensionUse& use : uses->uses) {
        if (!use.isTyped()) continue;
        // The first typed use that gives a demo decides; one that does not start with a slash is
        // passed over.
        if (auto made = demo(use)) return made->command;
    }
    return std::nullopt;
}

std::optional<std::string> ExtensionShelf::command(const ExtensionPackage& package,
                                                   const std::map<std::string, SettingValue>& values) {
    for (const auto& entry : package.slashCommands(values)) {
        // Commands that insert text or run a search are passed over, so a package offering only
        // those has no command here.
        if (!entry.insert && !entry.search) return "/" + entry.name;
    }
    return std::nullopt;
}

}  // namespace moxel
