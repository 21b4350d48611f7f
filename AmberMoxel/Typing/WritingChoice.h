#pragma once
// What the writing checker's options leave on: spelling marks, grammar marks, typo fixes, and the
// words never marked or fixed. Without a writing checker the desktop's spelling is marked and its
// typos fixed, as always; with the checker turned off nothing is. The writer's own commands are
// no writing to mark: a slash command or a template trigger ending a line, and a trigger of one
// of the writer's templates typed with the trigger prefix anywhere (";ty").
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Selection/InlineFinding.h"

namespace moxel {

class ExtensionStore;
class TemplateStore;

struct WritingChoice {
    bool spelling = true;
    bool grammar = false;
    bool fix = true;
    std::vector<std::string> accepted;  // in lower case
    // The writing checker's id, the source of its spelling findings (their cards' accept adds to
    // its accepted words); none without a checker.
    std::optional<std::string> checker;
    // The prefix typed before a template's trigger, and the triggers that expand (lower case).
    std::string templatePrefix;
    std::set<std::string> triggers;

    // The options alone, without the writer's templates (what typo fixing reads).
    static WritingChoice of(const ExtensionStore& store);
    // The options, and the triggers of the templates that `templates` expands, typed with `prefix`.
    static WritingChoice of(const ExtensionStore& store, const TemplateStore& templates, std::string prefix);

    // The word is one of the accepted words, ignoring case.
    bool accepts(std::string_view word) const;
    // The spelling and grammar findings of `text` that the options ask for, less those `kept`
    // leaves out, sorted by start.
    std::vector<InlineFinding> findings(const std::string& text) const;
    // Findings of `text` without those of accepted words and those over the writer's commands.
    std::vector<InlineFinding> kept(const std::string& text, std::vector<InlineFinding> found) const;
    // Findings whose words are accepted left out.
    std::vector<InlineFinding> withoutAccepted(const std::string& text, std::vector<InlineFinding> found) const;
    // Findings over a command left out: any finding overlapping a slash command or trigger that
    // ends a line, a spelling finding overlapping a trigger of `triggers` typed with the prefix.
    std::vector<InlineFinding> withoutCommands(const std::string& text, std::vector<InlineFinding> found) const;
    // The UTF-16 ranges of `text` that hold a trigger of `triggers` after the prefix (the prefix
    // included), where the prefix starts a word and the trigger ends one.
    std::vector<UTF16Range> triggerRanges(std::string_view text) const;
};

}  // namespace moxel
