#pragma once
// One row of the slash menu, as packages and template packs give them: the name typed after the
// slash, its title and usage, what it inserts or searches, and its place among the rows. A plain
// value.
#include <optional>
#include <string>

namespace moxel {

struct SlashEntry {
    std::string name;
    std::string title;
    std::optional<std::string> usage;
    std::optional<std::string> insert;
    std::optional<bool> active;
    std::optional<std::string> search;
    std::optional<std::string> text;
    double weight = 0;
    std::optional<std::string> pick;

    bool operator==(const SlashEntry&) const = default;

    // `usage` is present and begins with "<".
    bool needsArguments() const { return usage && !usage->empty() && usage->front() == '<'; }
};

}  // namespace moxel
