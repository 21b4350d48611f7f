#pragma once
// The model behind every list of phrasebooks: installed phrasebooks and the library's entries
// merged into those in use and those not in use, filtered by a search text; the few terms a
// phrasebook's card shows; and a phrasebook's terms packed into sets of chips for the phrase
// card. Pure functions over values; any thread.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Library/ExtensionRegistry.h"

namespace moxel {

struct ExtensionPackage;

class PhraseShelf {
public:
    PhraseShelf() = delete;

    struct Item {
        std::string id;
        std::string name;
        std::string summary;
        std::optional<std::string> domain;
        std::optional<std::vector<std::string>> terms;  // none: a library phrasebook not downloaded yet
        bool inUse = false;
        bool local = false;
        std::optional<ExtensionRegistry::Entry> entry;
        bool fromLibrary = false;
        std::optional<ExtensionRegistry::Entry> update;
        std::optional<std::string> version;
        std::optional<std::string> author;
        bool operator==(const Item&) const = default;
    };

    struct Shelf {
        std::vector<Item> inUse;
        std::vector<Item> notInUse;
        bool operator==(const Shelf&) const = default;
    };

    static constexpr int rows = 2;
    static constexpr int chipsPerSet = 4;
    static constexpr int setsShown = 4;
    static constexpr double spacing = 6;

    static Shelf make(const std::vector<ExtensionPackage>& installed, const std::set<std::string>& off,
                      const std::vector<ExtensionRegistry::Entry>& library, const std::set<std::string>& fromLibrary,
                      const std::map<std::string, ExtensionPackage>& read, std::string_view query);

    // The search rule of the shelves (ShelfText::matches).
    static bool matches(std::string_view query, const std::vector<std::string>& texts);

    // Terms with a capital, a number or "-" first, then the others, each group in order; the
    // first `count`.
    static std::vector<std::string> showcase(const std::vector<std::string>& terms, size_t count);
    static std::vector<std::string> ordered(const std::vector<std::string>& terms);

    // The terms in showcase order packed into sets of at most two rows and four chips within
    // `width`; at most four sets.
    static std::vector<std::vector<std::string>> sets(const std::vector<std::string>& terms, double width,
                                                      const std::function<double(const std::string&)>& measure);
};

}  // namespace moxel
