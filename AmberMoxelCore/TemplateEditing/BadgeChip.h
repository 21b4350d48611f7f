#pragma once
// What one badge of the template editor shows and says: its words, symbol, aside and style,
// its spoken label and the room it keeps from its neighbours. Pure; any thread.
#include <optional>
#include <string>

#include "TemplateEditing/BadgedText.h"

namespace moxel {

struct BadgeChip {
    enum class Style { plain, dashed, outlined };
    std::string words;
    std::optional<std::string> symbol;
    Style style = Style::plain;
    std::optional<std::string> aside;
    bool operator==(const BadgeChip&) const = default;

    static BadgeChip of(const Snippet::Token& token, bool flagged);
    static BadgeChip of(const ValueCell& cell);
    static BadgeChip of(const Badge& badge);
    // A choice's words: folded onto one line, "choice" when empty, cut to 48 characters.
    static std::string shortened(const std::string& text);
    // The label a screen reader speaks for the badge.
    static std::string spoken(const Badge& badge);
    // Points of room kept left and right, from the characters beside the badge (none at an end).
    struct Margins {
        double left = 0, right = 0;
        bool operator==(const Margins&) const = default;
    };
    static Margins margins(std::optional<char16_t> before, std::optional<char16_t> after, double room);
    // 6 points for the marks of an optional part, 2 for every other badge.
    static double room(const Badge& badge);
};

}  // namespace moxel
