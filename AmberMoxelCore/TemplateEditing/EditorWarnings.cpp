/*
 * Words the warnings about a draft from what `Snippet` and `Templates` report on its text. Each
 * function answers nothing when there is no finding; otherwise it puts the first one in a sentence
 * and at most counts the rest. No state is kept between calls.
 */
#include "TemplateEditing/EditorWarnings.h"

#include "Templates/Snippet.h"
#include "Templates/Templates.h"

namespace moxel {

std::optional<EditorWarnings::Glued> EditorWarnings::glued(const std::string& text) {
    auto joins = Snippet::joins(text);
    if (joins.empty()) return std::nullopt;
    std::string sentence = "This types \u201c" + joins.front().typed + "\u201d, with no space";
    if (joins.size() == 1) {
        sentence += ".";
    } else {
        auto more = joins.size() - 1;
        // The first join is already quoted, so only the others count: three joins give "and 2 more
        // places like it."
        sentence += ", and " + std::to_string(more) + " more place" + (more == 1 ? "" : "s") + " like it.";
    }
    return Glued{sentence, joins.size() == 1 ? "Add a space" : "Add spaces"};
}

std::optional<std::string> EditorWarnings::choices(const std::string& text) {
    auto problems = Snippet::choiceProblems(text);
    if (problems.empty()) return std::nullopt;
    auto sentence = sentenceOf(problems.front().message());
    // Two problems add "1 more like it."; a single one stands alone.
    if (problems.size() >= 2) sentence += " " + std::to_string(problems.size() - 1) + " more like it.";
    return sentence;
}

std::optional<std::string> EditorWarnings::duplicate(const std::string& text, const std::vector<Template>& mine,
                                                     const std::string& excluding, const std::string& prefix,
                                                     const std::function<std::set<std::string>(const Template&)>& words) {
    auto found = Templates::nearDuplicate(text, mine, excluding, words);
    if (!found) return std::nullopt;
    return "Much like " + prefix + found->trigger + ", which you already have.";
}

}  // namespace moxel
