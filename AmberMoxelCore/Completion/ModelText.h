#pragma once
// Rules for text that crosses the border to a language model: cleaning text before it goes
// into a prompt, and the repertoire of a passage by which a model's reply is cut.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace moxel::ModelText {

// Whether a scalar may not appear in text handed to a model or taken from it.
bool excluded(char32_t scalar);

// Line breaks unified to line feeds, unusual spaces made plain, invisible and unassigned
// scalars removed. The same text when nothing needs cleaning.
std::string cleaned(std::string_view text);

// The text up to its first character that is not offered, and whether it was cut there.
struct Head {
    std::string text;
    bool stopped = false;
    bool operator==(const Head&) const = default;
};

// The characters and writing systems a passage uses.
class Repertoire {
public:
    // The repertoire of an empty passage (offers only common and inherited characters).
    Repertoire();
    explicit Repertoire(std::string_view passage);

    // Whether a reply may contain this one character (grapheme cluster).
    bool offers(std::string_view character) const;
    // The text up to, not including, its first character that is not offered.
    Head head(std::string_view text) const;

    // Whether the character occurs in the passage (canonically equivalent characters count).
    bool inPassage(std::string_view character) const;
    // The ISO 15924 codes of the scripts chosen, in the order found.
    std::vector<std::string> scripts() const;

private:
    struct Data;
    std::shared_ptr<const Data> data_;
};

}  // namespace moxel::ModelText
