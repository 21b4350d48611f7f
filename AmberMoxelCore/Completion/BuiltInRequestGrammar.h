#pragma once
// Character classes shared by the model server's completion grammar and the word-boundary
// state kept in the application, the grammar itself, and the server's two slots.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel::BuiltInRequest {

// A closed range of Unicode scalar values.
struct ScalarRange {
    char32_t lower = 0;
    char32_t upper = 0;
    bool contains(char32_t scalar) const { return lower <= scalar && scalar <= upper; }
    bool operator==(const ScalarRange&) const = default;
};

// The class bodies as written in the grammar (GBNF escapes, no brackets).
extern const std::string_view letterClass;
extern const std::string_view wordMarkClass;
extern const std::string_view blockedClass;

// Parses the body of a GBNF character class into ranges, in the order written.
std::vector<ScalarRange> scalarRanges(std::string_view classBody);

// The parsed classes, made once.
const std::vector<ScalarRange>& letterRanges();
const std::vector<ScalarRange>& wordMarkRanges();
const std::vector<ScalarRange>& blockedRanges();

// A letter or a word mark (digit, combining diacritic).
bool isInWord(char32_t scalar);

// Where a text ends with respect to word boundaries.
enum class Junction { word, hyphen, other };

// The state at the end of a text.
Junction junctionAfter(std::string_view text);

// Continues the state `from` over `text`: the state at its end, or nothing when the text
// breaks the rules (a blocked scalar, a hyphen not after a word, no letter after a hyphen).
std::optional<Junction> reading(Junction from, std::string_view text);

// The GBNF grammar that makes a reply begin with `forced`, then keep to the word-boundary
// rules from the junction `from`. The forced text is escaped as a GBNF string literal.
std::string grammar(std::string_view forced, Junction from);

// The model server's slots.
enum class Slot : int { reading = 0, plainReading = 1 };
inline constexpr Slot allSlots[] = {Slot::reading, Slot::plainReading};
std::optional<Slot> slotFromRawValue(int rawValue);
inline int rawValue(Slot slot) { return static_cast<int>(slot); }

// Unicode scalars of a UTF-8 text; an ill-formed sequence reads as U+FFFD.
std::u32string scalars(std::string_view text);

}  // namespace moxel::BuiltInRequest
