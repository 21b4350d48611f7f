#pragma once
// Searching the templates of the library's template packs. Every template of a previewed pack is
// one search line with three folded texts of growing breadth (what it is called, how it is
// described, everything with its words); a query's words rank a line by the narrowest text that
// holds them all. The template search ranks templates across packs; the pack search keeps the
// shelf's order of packs, each with its matching templates best first, or finds a pack by its
// own index texts. Pure values and functions; any thread.
#include <optional>
#include <string>
#include <vector>

#include "Library/ExtensionRegistry.h"
#include "Templates/Template.h"

namespace moxel {

// A template of a library pack, with the pack as the library index names it.
struct LibraryTemplate {
    std::string packID;
    std::string packName;
    Template templ;

    bool operator==(const LibraryTemplate&) const = default;
    // The pack id, "/", and the template's own id.
    std::string id() const { return packID + "/" + templ.id; }
    // Every word is found in the template's trigger, title, category, when and text, ignoring
    // case and diacritics; no words match.
    bool matches(const std::vector<std::string>& words) const;
};

struct SearchLine {
    LibraryTemplate item;
    std::string called;  // trigger, title
    std::string named;   // and category, when
    std::string full;    // and the text

    bool operator==(const SearchLine&) const = default;

    static SearchLine of(LibraryTemplate item);
    // 0, 1 or 2 for the narrowest text holding every (folded) word; nothing when none does.
    std::optional<int> rank(const std::vector<std::string>& words) const;
};

namespace LibraryFind {

struct Pack {
    ExtensionRegistry::Entry entry;
    std::vector<Template> templates;  // best first; empty when found by its own texts
    bool operator==(const Pack&) const = default;
};

// The query as typed, the entries in the order to show, and the search lines.
std::vector<Pack> packs(std::string_view query, const std::vector<ExtensionRegistry::Entry>& entries,
                        const std::vector<SearchLine>& lines);

}  // namespace LibraryFind

// What the user can do with a found template.
enum class LibraryAccess { teach, packTaken };
inline LibraryAccess libraryAccess(const LibraryTemplate&, bool packTaken) {
    return packTaken ? LibraryAccess::packTaken : LibraryAccess::teach;
}

}  // namespace moxel
