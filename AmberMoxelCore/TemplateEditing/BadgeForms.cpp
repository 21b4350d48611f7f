/*
 * Fills the small badge forms from tokens and turns their edited text back into tokens. Word lists
 * are held as one comma-separated text while the user types, and token(), detail() and handBack()
 * parse it afresh through commaList, so there is no parsed copy to keep in step. An empty result
 * from token() or handBack() means that the form describes nothing to apply at the moment.
 */
#include "TemplateEditing/BadgeForms.h"

#include "Text/TemplateText.h"

namespace moxel {

std::vector<std::string> BadgeForms::commaList(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // The bound includes the size so that a trailing comma ends cleanly: for "a," the second round
    // starts at 2, reads an empty piece and drops it.
    while (from <= text.size()) {
        auto comma = text.find(',', from);
        auto piece = templatetext::trimHorizontal(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!piece.empty()) out.push_back(std::move(piece));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

std::string BadgeForms::listed(const std::vector<std::string>& words) {
    if (words.empty()) return {};
    if (words.size() == 1) return words.front();
    std::string out;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) out += (i ? ", " : "") + words[i];
    return out + " or " + words.back();
}

// ---- Blank or choice

BadgeForms::BlankForm BadgeForms::BlankForm::opening(const Snippet::Token& token, int64_t uses) {
    BlankForm form;
    form.id = token.id;
    form.uses = uses;
    // Any kind other than a choice opens as a blank.
    form.kind = token.kind == Snippet::Token::Kind::choice ? Snippet::Token::Kind::choice : Snippet::Token::Kind::blank;
    if (form.kind == Snippet::Token::Kind::blank) form.name = token.fallback;
    std::vector<std::string> words;
    for (const auto& option : token.options.value_or(std::vector<std::string>{}))
        if (!option.empty()) words.push_back(option);
    for (std::size_t i = 0; i < words.size(); ++i) form.choices += (i ? ", " : "") + words[i];
    return form;
}

// Only a choice can fail here; a blank with an empty name is still a token.
std::optional<Snippet::Token> BadgeForms::BlankForm::token() const {
    if (kind == Snippet::Token::Kind::choice) {
        auto words = commaList(choices);
        if (words.empty()) return std::nullopt;
        return Snippet::Token::choice(id, std::move(words));
    }
    return Snippet::Token::blank(id, templatetext::trimHorizontal(name));
}

// Fills only a side that is still empty, so switching to and fro loses no typing: "red, blue"
// gives an empty name "red", and switching back finds "red, blue" untouched.
void BadgeForms::BlankForm::switchKind(Snippet::Token::Kind to) {
    if (to == kind) return;
    kind = to;
    if (to == Snippet::Token::Kind::blank) {
        if (name.empty()) {
            auto words = commaList(choices);
            if (!words.empty()) name = words.front();
        }
    } else if (choices.empty()) {
        choices = name;
    }
}

std::optional<std::string> BadgeForms::BlankForm::usesText() const {
    if (uses < 2) return std::nullopt;
    return "Used " + std::to_string(uses) + " times. Each place gets what you fill in.";
}

// ---- A mark of an optional part

BadgeForms::MarkForm BadgeForms::MarkForm::opening(const Snippet::Token& mark, std::vector<std::string> choices) {
    MarkForm form;
    form.mark = mark;
    form.choices = std::move(choices);
    const auto& options = mark.options.value_or(std::vector<std::string>{});
    for (std::size_t i = 0; i < options.size(); ++i) form.named += (i ? ", " : "") + options[i];
    return form;
}

std::optional<Snippet::Token> BadgeForms::MarkForm::token() const {
    if (mark.kind == Snippet::Token::Kind::end) return std::nullopt;
    auto words = commaList(named);
    if (words.empty()) return std::nullopt;
    // Keeps the mark's number and its role, opening or continuing the part; only the words change.
    return Snippet::Token::when(mark.id, std::move(words), mark.kind == Snippet::Token::Kind::when);
}

std::string BadgeForms::MarkForm::prompt() const { return choices.empty() ? std::string("paid") : choices.front(); }

std::string BadgeForms::MarkForm::detail() const {
    auto n = std::to_string(mark.id);
    if (mark.kind == Snippet::Token::Kind::end) return "The words that follow choice " + n + " end here.";
    std::string out;
    if (!choices.empty()) out = "Choice " + n + " is " + listed(choices) + ". ";
    out += "The words after this mark are typed when it\u2019s ";
    // An empty list also reads "this one".
    out += commaList(named).size() < 2 ? "this one" : "one of these";
    return out + ".";
}

// ---- Words for a choice

BadgeForms::WordsForm BadgeForms::WordsForm::opening(std::vector<Choice> choices) {
    // Starts on the last choice of the list, or on 0, a new choice, when there are none.
    WordsForm form;
    form.choices = std::move(choices);
    form.follows = form.choices.empty() ? 0 : form.choices.back().id;
    return form;
}

std::optional<std::pair<std::optional<int64_t>, std::vector<std::string>>> BadgeForms::WordsForm::handBack() const {
    // A followed choice wins over the typed words. A number that matches no choice falls through
    // to them, as 0 does.
    if (follows != 0)
        for (const auto& choice : choices)
            if (choice.id == follows) return std::make_pair(std::optional<int64_t>(choice.id), choice.options);
    auto words = commaList(named);
    // A new choice needs two words; the default "yes, no" meets that. The number is left empty for
    // the receiver to see that the choice is new.
    if (words.size() < 2) return std::nullopt;
    return std::make_pair(std::optional<int64_t>(), std::move(words));
}

}  // namespace moxel
