#pragma once
// The small forms of the template editor's badges, without their views: the blank or choice
// form, the words-for-a-choice form of a new optional part and the form of an optional part's
// mark. Each keeps its own text and says what token (if any) it describes after every change;
// the editor applies it. Pure; main thread in the application.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Templates/Snippet.h"

namespace moxel::BadgeForms {

// Split at commas; pieces trimmed of spaces and tabs; empty pieces dropped.
std::vector<std::string> commaList(const std::string& text);
// "a", "a or b", "a, b or c"; "" for none.
std::string listed(const std::vector<std::string>& words);

struct BlankForm {
    int64_t id = 0;
    int64_t uses = 1;
    Snippet::Token::Kind kind = Snippet::Token::Kind::blank;
    std::string name;
    std::string choices;

    // The form as it opens on a token used `uses` times.
    static BlankForm opening(const Snippet::Token& token, int64_t uses);
    // The token it describes: none for a choice without words.
    std::optional<Snippet::Token> token() const;
    // Switches between blank and choice, carrying the name or the first word across.
    void switchKind(Snippet::Token::Kind to);
    // "Used N times. Each place gets what you fill in." when used twice or more.
    std::optional<std::string> usesText() const;
};

struct MarkForm {
    Snippet::Token mark;
    std::vector<std::string> choices;  // the words of the choice the mark's number names
    std::string named;

    static MarkForm opening(const Snippet::Token& mark, std::vector<std::string> choices);
    // The token to hand back: none for an end mark or an empty list.
    std::optional<Snippet::Token> token() const;
    std::string prompt() const;
    // The sentence under the field, or the end mark's sentence.
    std::string detail() const;
};

struct WordsForm {
    struct Choice {
        int64_t id = 0;
        std::vector<std::string> options;
    };
    std::vector<Choice> choices;
    int64_t follows = 0;  // 0: a new choice
    std::string named = "yes, no";

    static WordsForm opening(std::vector<Choice> choices);
    // The followed choice's number and words, or no number and a new choice's words (two or
    // more); nothing otherwise.
    std::optional<std::pair<std::optional<int64_t>, std::vector<std::string>>> handBack() const;
};

}  // namespace moxel::BadgeForms
