#pragma once
// How a named field of a template reads on a chip: its words ("Your first name", "Tomorrow")
// and the aside after them for what it types when it has no value ("or there", "or nothing").
// Pure computation; any thread.
#include <optional>
#include <string>

#include "Templates/Snippet.h"

namespace moxel::FieldPicker {

struct Chip {
    std::string words;
    std::optional<std::string> aside;
    bool operator==(const Chip&) const = default;
};

Chip chip(const Snippet::Field& field);

// A chip-sized one-line text: its lines joined with single spaces, cut to 23 characters and
// "…" when longer than 24.
std::string shortened(std::string_view text);

}  // namespace moxel::FieldPicker
