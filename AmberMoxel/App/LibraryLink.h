#pragma once
// A link into the library: a shelf's package, and for a template pack the templates it names.
#include <optional>
#include <string>
#include <vector>

namespace moxel {

struct LibraryLink {
    enum class Shelf { extensions, templatePacks, phrasebooks };
    Shelf shelf = Shelf::extensions;
    std::string id;
    std::optional<std::vector<std::string>> templates;
    bool operator==(const LibraryLink&) const = default;
};

}  // namespace moxel
