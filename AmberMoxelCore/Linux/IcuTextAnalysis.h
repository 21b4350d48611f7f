#pragma once
// Text analysis on ICU: words and sentences from ICU break iterators (sentences with the
// abbreviation rules of the text's language), a language recogniser from scripts and the
// seven-language guess, English word classes from a lexicon with suffix rules, and our own
// detectors for dates, links and phone numbers.
#include "Platform/TextAnalysis.h"

namespace moxel {

class IcuTextAnalysis : public TextAnalysis {
public:
    std::optional<LanguageCode> dominantLanguage(std::string_view text) const override;
    std::optional<LanguageLikelihood> likeliestLanguage(std::string_view text) const override;
    void enumerate(TextUnit unit, std::string_view text, const Body& body) const override;
    std::optional<LexicalClass> lexicalClass(std::size_t position,
                                             std::string_view text) const override;
    std::vector<TaggedWord> taggedWords(std::string_view text) const override;
    std::vector<DetectedDataMatch> detectedData(std::string_view text) const override;
};

}  // namespace moxel
