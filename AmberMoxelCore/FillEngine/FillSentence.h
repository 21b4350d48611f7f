#pragma once
// The template's text as the fill card draws it: paragraphs (the template's lines) of words
// (runs that never break) of items. The blank being filled shows its typed words or its guess
// or its name with a drawn caret; every other blank is a capsule that tells whether it is
// filled, still to come, being read by the model, repeated or switched off. Template text keeps
// its markup marks; words the writer typed never pass through markup reading.
//
// Built afresh from a session each time the card is drawn; pure; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FillEngine/FillSession.h"
#include "Templates/TemplateMarkup.h"

namespace moxel {

struct FillSentence {
    enum class Look { done, todo, reading, echo, off };
    enum class Style { plain, struck, guess, placeholder };

    struct Item {
        enum class Kind { text, marked, capsule, cursor, tab };
        Kind kind = Kind::text;
        std::string text;                 // text, marked, capsule
        Style style = Style::plain;       // text, marked
        TemplateMarks marks;              // marked
        std::optional<int64_t> index;     // capsule: the field to focus; none when not clickable
        Look look = Look::done;           // capsule
        std::optional<std::string> symbol;  // capsule
        bool empty = false;               // capsule
        bool active = false;              // capsule
        bool operator==(const Item&) const = default;

        static Item plainText(std::string text, Style style) { return {Kind::text, std::move(text), style}; }
        static Item cursor() { return {Kind::cursor}; }
        static Item tab() { return {Kind::tab}; }
    };
    using Word = std::vector<Item>;
    using Paragraph = std::vector<Word>;

    std::vector<Paragraph> paragraphs;
    bool operator==(const FillSentence&) const = default;

    // `moment` writes dates of date blanks as the finished text will.
    FillSentence(const FillSession& session, const SnippetMoment& moment);
};

}  // namespace moxel
