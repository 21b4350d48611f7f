/*
 * Replaces the platform's text analysis with a scripted one while a test runs, so language guesses
 * come from the test and not from the text. The fixture's setup swaps the analysis in and its
 * teardown swaps the earlier one back. Code under test that asks the platform for the likeliest
 * language then gets the scripted answer, and the text it asked about is logged for later checks.
 */
#pragma once
// Shared fixtures of the local model server request tests: a text analysis whose language
// guess the test scripts (everything else answered by the Unicode analysis).
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Completion/BuiltInRequestProbes.h"
#include "Completion/CompletionPrompt.h"
#include "Platform/Platform.h"
#include "Platform/TextAnalysis.h"
#include "Platform/UnicodeTextAnalysis.h"

namespace moxel::test {

// Only likeliestLanguage is scripted. The dominantLanguage call still goes to the Unicode
// analysis, so it neither follows the answer nor appears in the log.
class ScriptedLanguageAnalysis : public TextAnalysis {
public:
    std::optional<LanguageLikelihood> answer;

    std::vector<std::string> asked() const {
        std::lock_guard guard(mutex_);
        return asked_;
    }

    std::optional<LanguageCode> dominantLanguage(std::string_view text) const override {
        return base_.dominantLanguage(text);
    }
    // Logs the text before answering, so a query counts even when the answer is empty, which
    // stands for no guess. The log and mutex are mutable because this override is const.
    std::optional<LanguageLikelihood> likeliestLanguage(std::string_view text) const override {
        std::lock_guard guard(mutex_);
        asked_.emplace_back(text);
        return answer;
    }
    void enumerate(TextUnit unit, std::string_view text, const Body& body) const override {
        base_.enumerate(unit, text, body);
    }
    std::optional<LexicalClass> lexicalClass(std::size_t position, std::string_view text) const override {
        return base_.lexicalClass(position, text);
    }
    std::vector<TaggedWord> taggedWords(std::string_view text) const override { return base_.taggedWords(text); }
    std::vector<DetectedDataMatch> detectedData(std::string_view text) const override {
        return base_.detectedData(text);
    }

private:
    UnicodeTextAnalysis base_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> asked_;
};

// Installs a scripted analysis (English, certain) for the test and clears the word-start memory.
class BuiltInRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before setText replaces it, or teardown would restore the scripted
        // analysis.
        previous_ = Platform::text();
        analysis = std::make_shared<ScriptedLanguageAnalysis>();
        analysis->answer = LanguageLikelihood{LanguageCode("en"), 1.0};
        Platform::setText(analysis);
        BuiltInRequest::WordStartMemory::shared().clear();
    }
    void TearDown() override {
        Platform::setText(previous_);
        // Cleared here as well as in SetUp because the memory is shared beyond the fixture and
        // would carry over into later tests.
        BuiltInRequest::WordStartMemory::shared().clear();
    }

    void speak(const std::string& code, double likelihood) {
        analysis->answer = LanguageLikelihood{LanguageCode(code), likelihood};
    }

    static CompletionPrompt prompt(const std::string& prefix, const std::string& suffix = "",
                                   const std::string& clipboard = "", const std::string& nearby = "",
                                   std::optional<PromptDirective> directive = std::nullopt,
                                   SuggestionSize size = {}) {
        return CompletionPrompt(TextContext(prefix, suffix, clipboard, nearby), size, std::move(directive));
    }

    static PromptDirective fieldsDirective() {
        PromptDirective directive;
        directive.fields = {WritingField{"Medicine", {"dosage", "triage"}}, WritingField{"AI", {"model"}}};
        return directive;
    }

    std::shared_ptr<ScriptedLanguageAnalysis> analysis;

private:
    std::shared_ptr<TextAnalysis> previous_;
};

}  // namespace moxel::test
