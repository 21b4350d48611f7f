#pragma once
// Guesses which of seven languages (en, es, fr, de, pt, it, tr) a text is written in, from
// common short words and letters with diacritics.
#include "Platform/TextAnalysis.h"

namespace moxel::LanguageGuess {

// The likeliest language of `text` with its softmax likelihood, given the text's word ranges
// (as UnicodeTextAnalysis::words finds them); nothing when the text holds no evidence.
std::optional<LanguageLikelihood> likeliest(std::string_view text,
                                            const std::vector<TextRange>& words);

}  // namespace moxel::LanguageGuess
