#pragma once
// How a template's text reads outside the editor: plain text, text with display marks, and
// chips standing for its blanks, choices, named fields and section marks; its short forms (one
// line, a list label), the reading label of a field name and the words of a section mark; and
// a shared cache of the readings that cards and lists ask for again and again. Pure computation
// apart from the cache, which is safe from any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Templates/Snippet.h"
#include "Templates/Template.h"
#include "Templates/TemplateMarkup.h"

namespace moxel {

struct ReadingPiece {
    enum class Kind { text, marked, chip };
    Kind kind = Kind::text;
    // The text, or a chip's words.
    std::string text;
    TemplateMarks marks;                 // marked only, never empty there
    std::optional<std::string> symbol;   // chip only
    std::optional<std::string> aside;    // chip only
    bool operator==(const ReadingPiece&) const = default;

    static ReadingPiece plain(std::string text) { return {Kind::text, std::move(text), {}, {}, {}}; }
    static ReadingPiece marking(std::string text, TemplateMarks marks) { return {Kind::marked, std::move(text), marks, {}, {}}; }
    static ReadingPiece chip(std::string words, std::optional<std::string> symbol = std::nullopt,
                             std::optional<std::string> aside = std::nullopt) {
        return {Kind::chip, std::move(words), {}, std::move(symbol), std::move(aside)};
    }
};

namespace TemplateReading {

using Pieces = std::vector<ReadingPiece>;

// The pieces of a template text; `flat` folds every line break into a space.
Pieces pieces(const std::string& text, bool flat);
// The display markup of each line applied (lists of text and chip pieces).
Pieces marked(const Pieces& pieces);
// The words on a section mark's chip: "If formal", "If a, b or c"; nothing for a section end.
std::string mark(const Snippet::Token& token);
// A field name as a phrase inside a sentence: "your first name", "what you copied".
std::string label(const std::string& name);
// The one line that names a template in menus and lists.
std::string listLabel(const Template& t);
// The text read as one plain line.
std::string oneLine(const std::string& text);
// The text read as one line in runs, each run plain text or a chip's words (with its aside),
// for a view that sets chips in their own colour. No marks; the first run loses its leading
// spaces. An empty text gives no runs.
struct LineRun {
    std::string text;
    bool chip = false;
    bool operator==(const LineRun&) const = default;
};
std::vector<LineRun> oneLineText(const std::string& text);
// Words that must not be broken across lines, each a list of pieces.
std::vector<Pieces> words(const Pieces& pieces);

}  // namespace TemplateReading

// The readings of template texts, kept by text: up to 1,500 texts, the least recently asked
// for going first. Any thread.
namespace TemplateReadingCache {

struct Entry {
    int64_t blankCount = 0;
    bool joins = false;
    std::string oneLine;
    std::vector<TemplateReading::Pieces> words;
    bool operator==(const Entry&) const = default;
};

inline constexpr std::size_t limit = 1500;

// The kept entry of `text`, or a new one kept under it.
std::shared_ptr<const Entry> entry(const std::string& text);
// How many texts are kept now.
std::size_t size();

}  // namespace TemplateReadingCache

}  // namespace moxel
