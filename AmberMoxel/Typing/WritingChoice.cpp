#include "Typing/WritingChoice.h"

#include <algorithm>

#include "ExtensionStore/ExtensionStore.h"
#include "Platform/Graphemes.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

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
    return withoutAccepted(text, std::move(found));
}

}  // namespace moxel
