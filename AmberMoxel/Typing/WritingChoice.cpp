#include "Typing/WritingChoice.h"

#include <algorithm>

#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/SlashText.h"
#include "Platform/Graphemes.h"
#include "Platform/TextAnalysis.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {

namespace {

bool isTriggerCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// A trigger's prefix starts a word there: at the text's start, after white space or an opening
// bracket or quotation mark.
bool startsAWord(std::string_view text, std::size_t at) {
    if (at == 0) return true;
    char32_t before = char32_t(graphemes::scalarBefore(text, at));
    switch (before) {
    case U'(': case U'[': case U'{': case U'"': case U'\'': case U'\u201C': case U'\u2018': case U'\u00AB':
        return true;
    default:
        return graphemes::isWhiteSpaceScalar(before) || graphemes::isLineBreakScalar(before);
    }
}

bool overlaps(const InlineFinding& f, const UTF16Range& r) {
    return f.upper > f.lower && r.length > 0 && f.lower < r.end() && r.location < f.upper;
}

}  // namespace

WritingChoice WritingChoice::of(const ExtensionStore& store) {
    WritingChoice choice;
    const auto checker = store.writingChecker();
    if (!checker) return choice;
    if (store.disabled().count(checker->id)) return WritingChoice{false, false, false, {}, std::nullopt};
    choice.checker = checker->id;
    const auto values = store.values(*checker);
    std::optional<std::string> underline;
    if (auto found = values.find("underline"); found != values.end()) underline = found->second.textValue();
    choice.spelling = underline == "Spelling and grammar" || underline == "Spelling only";
    choice.grammar = underline == "Spelling and grammar" || underline == "Grammar only";
    auto fix = values.find("fix");
    choice.fix = fix != values.end() && fix->second.flagValue().value_or(false);
    if (auto found = values.find("accepted"); found != values.end()) {
        for (const auto& row : found->second.rowsValue().value_or(SettingValue::Rows{}))
            for (const auto& [column, word] : row)
                if (!word.empty()) choice.accepted.push_back(graphemes::lowercased(word));
    }
    return choice;
}

WritingChoice WritingChoice::of(const ExtensionStore& store, const TemplateStore& templates, std::string prefix) {
    WritingChoice choice = of(store);
    choice.templatePrefix = std::move(prefix);
    for (const auto& sourced : templates.enabledSources())
        for (const auto& t : sourced.pack.templates)
            if (!t.trigger.empty()) choice.triggers.insert(graphemes::lowercased(t.trigger));
    return choice;
}

bool WritingChoice::accepts(std::string_view word) const {
    if (accepted.empty()) return false;
    const std::string lower = graphemes::lowercased(word);
    return std::find(accepted.begin(), accepted.end(), lower) != accepted.end();
}

std::vector<InlineFinding> WritingChoice::withoutAccepted(const std::string& text,
                                                          std::vector<InlineFinding> found) const {
    if (accepted.empty()) return found;
    std::erase_if(found, [&](const InlineFinding& f) {
        if (f.lower < 0 || f.upper <= f.lower) return false;
        auto range = textRange(text, UTF16Range{f.lower, f.upper - f.lower});
        return range && accepts(range->of(text));
    });
    return found;
}

std::vector<UTF16Range> WritingChoice::triggerRanges(std::string_view text) const {
    std::vector<UTF16Range> ranges;
    if (templatePrefix.empty() || triggers.empty()) return ranges;
    for (std::size_t at = text.find(templatePrefix); at != std::string_view::npos;
         at = text.find(templatePrefix, at + 1)) {
        if (!startsAWord(text, at)) continue;
        const std::size_t from = at + templatePrefix.size();
        std::size_t end = from;
        while (end < text.size() && isTriggerCharacter(text[end])) ++end;
        if (end == from || end - from > 40) continue;
        // A trigger followed by more of a word (letters of other scripts, an apostrophe) is no trigger.
        if (end < text.size()) {
            char32_t after = graphemes::firstScalar(text.substr(end));
            if (graphemes::isLetterScalar(after) || after == U'\'' || after == U'\u2019') continue;
        }
        if (!triggers.count(graphemes::lowercased(text.substr(from, end - from)))) continue;
        ranges.push_back(utf16Range(text, TextRange{at, end}));
    }
    return ranges;
}

std::vector<InlineFinding> WritingChoice::withoutCommands(const std::string& text,
                                                          std::vector<InlineFinding> found) const {
    const auto latent = SlashCommand::latentRanges(text, templatePrefix);
    const auto typed = triggerRanges(text);
    if (latent.empty() && typed.empty()) return found;
    std::erase_if(found, [&](const InlineFinding& f) {
        if (std::any_of(latent.begin(), latent.end(), [&](const UTF16Range& r) { return overlaps(f, r); })) return true;
        return f.kind == InlineFinding::Kind::spelling &&
               std::any_of(typed.begin(), typed.end(), [&](const UTF16Range& r) { return overlaps(f, r); });
    });
    return found;
}

std::vector<InlineFinding> WritingChoice::kept(const std::string& text, std::vector<InlineFinding> found) const {
    return withoutCommands(text, withoutAccepted(text, std::move(found)));
}

std::vector<InlineFinding> WritingChoice::findings(const std::string& text) const {
    std::vector<InlineFinding> found;
    if (spelling) {
        found = spellingFindings(text);
        for (auto& f : found) f.source = checker;
    }
    if (grammar) {
        auto more = grammarFindings(text);
        found.insert(found.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const InlineFinding& a, const InlineFinding& b) { return a.lower < b.lower; });
    return kept(text, std::move(found));
}

}  // namespace moxel
