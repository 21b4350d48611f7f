#pragma once
// Fits the capital of text about to be inserted to the text before the insertion point.
#include <string>
#include <string_view>

namespace moxel::SentenceCase {

// The text to insert with its first letter upper-cased at a sentence start, lower-cased in
// the middle of an English sentence when the word is an ordinary word, or unchanged.
// Asks Platform::text() and Platform::spelling().
std::string fit(std::string_view text, std::string_view after);

// Whether text typed after `before` starts a sentence.
bool startsSentence(std::string_view before);

}  // namespace moxel::SentenceCase
