#pragma once
// Text analysis that needs no language framework: words from Unicode word boundaries,
// sentences from rules of its own, a language guess from word lists and letters; no word
// classes and no detected data.
#include "Platform/TextAnalysis.h"

namespace moxel {

class UnicodeTextAnalysis : public TextAnalysis {
public:
    std::optional<LanguageCode> dominantLanguage(std::string_view text) const override;
    std::optional<LanguageLikelihood> likeliestLanguage(std::string_view text) const override;
    void enumerate(TextUnit unit, std::string_view text, const Body& body) const override;
    std::optional<LexicalClass> lexicalClass(std::size_t position,
                                             std::string_view text) const override;
    std::vector<TaggedWord> taggedWords(std::string_view text) const override;
    std::vector<DetectedDataMatch> detectedData(std::string_view text) const override;

    // Ranges between neighbouring word boundaries that hold a letter or a number.
    static std::vector<TextRange> words(std::string_view text);
    // Sentences, each keeping its terminators, closing quotes, trailing spaces and at most
    // one line break.
    static std::vector<TextRange> sentences(std::string_view text);
};

}  // namespace moxel
