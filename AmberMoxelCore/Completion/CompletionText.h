#pragma once
// The rules by which the text of a model reply becomes the suggestion the user sees and
// accepts: checks of a reply, cleaning, cutting into segments (what one press of the
// word-accept key takes), spacing against the typed text, and the whole shaping step.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Completion/TextContext.h"

namespace moxel::CompletionText {

// Spaces before closing punctuation removed, white space at the end removed.
std::string prepared(std::string_view reply);
// The reply's first line, cut to `limit` characters, without a half-written last word; nothing
// when it holds prompt artefacts, fences or NUL, starts with a bullet or is blank.
std::optional<std::string> usable(std::string_view reply, bool finished, std::size_t limit);
// Whether the text holds a control tag of a model's template rather than writing.
bool containsPromptArtifact(std::string_view text);
// Whether the first scalar after spaces and tabs is a bullet mark.
bool startsWithBullet(std::string_view text);

// The start of the text that one word acceptance takes.
std::string nextSegment(std::string_view text, bool separatePunctuation);
// Whether the character at byte offset `at` is a hyphen-minus joining two words.
bool joinsWords(std::string_view text, std::size_t at);
std::string limited(std::string_view text, int words, bool separatePunctuation);
int wordCount(std::string_view text, bool separatePunctuation);
std::string visiblePrefix(std::string_view text, int64_t maxUTF16, bool separatePunctuation);

// Whether the text ends a sentence (a mark, closing quotes or brackets, optional white space).
bool endsSentence(std::string_view text);
// Whether one character belongs to a script that runs words together (Thai, CJK, …).
bool runsTogether(std::string_view character);

// "" or " ": what goes between the typed text and a suggestion starting with `first`.
std::string separator(std::string_view typed, std::optional<std::string_view> first);
// The suggestion without its leading white space, after the right separator; nothing when blank.
std::optional<std::string> following(std::string_view suggestion, std::string_view typed);
// The suggestion without an end that repeats the start of the text after the caret; nothing
// when nothing but white space is left.
std::optional<std::string> avoidingRepeatedSuffix(std::string_view suggestion, const TextContext& context);

struct Offered {
    std::string text;
    std::optional<std::string> failure;
    bool operator==(const Offered&) const = default;
};
inline constexpr std::string_view notUsable = "The model's reply was not usable";
inline constexpr std::string_view onlyRepeated = "The suggestion only repeated text already typed";
// The shaping step of the inline suggestion pipeline: the text to show, or a failure sentence.
Offered offered(std::string_view reply, const TextContext& context);

// The text before the first word holding a number; nothing when there is no number.
std::optional<std::string> beforeNumber(std::string_view text);

}  // namespace moxel::CompletionText
