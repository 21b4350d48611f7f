#pragma once
// The four texts a model may read to fill a template's blanks: the note typed before the
// template, the text of the field after it, the screen near the caret (the window's title and
// the text around the field) and the clipboard. A plain value; any thread. Limits count
// grapheme clusters.
#include <cstddef>
#include <string>
#include <vector>

namespace moxel {

struct FillContext {
    std::string note;
    std::string after;
    std::string screen;
    std::string clipboard;

    static constexpr std::size_t noteLimit = 700;        // the last characters
    static constexpr std::size_t afterLimit = 1200;      // the first characters
    static constexpr std::size_t screenLimit = 1500;     // the first characters
    static constexpr std::size_t clipboardLimit = 300;   // the first characters

    bool operator==(const FillContext&) const = default;

    // Each text trimmed, then cut to its limit.
    FillContext bounded() const;
    // The four texts as given: note, after, screen, clipboard.
    std::vector<std::string> sources() const;
};

}  // namespace moxel
