// The fill and check prompts, with their fixed instructions and worked exchanges, and the
// readers of both replies.
#include <algorithm>
#include <functional>

#include "FillEngine/FillInference.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

// Builds the fill request and the check request, and reads the reply to each. prompt() lets
// asked() pick the holes, and message() joins the tagged context, the numbered template from
// shown() and one line per hole. parse() turns the fill reply into guesses keyed by hole number,
// checkPrompt() turns guesses into claims, and refused() collects the numbers answered no. The
// hole number is the only link between template, request and reply, so the layouts, the example
// turns and the two readers have to agree.
const Template::Blank* description(const FillInference::Blanks& blanks, int64_t number) {
    auto it = blanks.find(number);
    return it != blanks.end() ? &it->second : nullptr;
}

const Snippet::Hole* holeOf(const Snippet& snippet, int64_t number) {
    for (const auto& hole : snippet.holes) {
        if (hole.id == number) return &hole;
    }
    return nullptr;
}

// An optional blank with no stored on state does not count as starting off; only an explicit false
// does.
bool startsOff(const Template::Blank* d) {
    return d && d->type == Template::Blank::Kind::optional && d->on && !*d->on;
}

// The separator goes in front of each item but the first, so an empty list gives an empty string
// and one item comes back unchanged.
std::string joinedWith(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

// Lines split at every line break, empty ones dropped.
std::vector<std::string> replyLines(const std::string& reply) {
    std::vector<std::string> out;
    std::string line;
    for (auto character : templatetext::characters(reply)) {
        if (templatetext::isLineBreak(character)) {
            if (!line.empty()) out.push_back(line);
            line.clear();
        } else {
            line += character;
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

// Compares whole characters rather than bytes, so a multi-byte curly quote is removed in one
// piece. Both ends are stripped until an unlisted character is met: with brackets and # listed,
// "[#2]" becomes "2". Text made only of listed characters becomes empty.
std::string trimmedOf(const std::string& text, const std::vector<std::string>& characters) {
    auto list = templatetext::characters(text);
    std::size_t from = 0, to = list.size();
    auto listed = [&](std::string_view c) {
        return std::find(characters.begin(), characters.end(), std::string(c)) != characters.end();
    };
    while (from < to && listed(list[from])) ++from;
    while (to > from && listed(list[to - 1])) --to;
    return templatetext::joined(list, from, to);
}

// Accepts an optional sign and then digits only. The cap of 18 digits keeps std::stoll in range,
// since 18 nines still fit in 64 bits, so an overlong number in a reply gives nullopt instead of
// an exception. A sign alone is rejected too.
std::optional<int64_t> decimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t at = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (at == text.size() || text.size() - at > 18) return std::nullopt;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    return std::stoll(text);
}

}  // namespace

namespace FillInference {

// The tag names used here must match those given() writes, and the reply form must match what
// parse() reads: number, colon, words, with ? for no answer.
const std::string& fillInstructions() {
    static const std::string text = "You fill in the blanks of a template the writer is about to send, from what they have written and what is on their screen. The user's message may have <note>, what the writer typed just before the template; <field>, the rest of the text they are writing in, such as an email they are answering; <screen>, the window's title and text near where they type; and <copied>, text they copied. Then the template, with numbered blanks, and what each blank holds. Reply with one line per blank: its number, a colon, and the words that belong there, taken from the note, field, screen or copied text, as few as make sense in the sentence. Reword them to fit the sentence when you need to (\"covered my shift\" can become \"covering my shift\"), but add nothing that is not written there. Each blank says which template words it replaces: answer with what the writer means instead of them, never with those words themselves. Prefer the note to the rest. A blank about the writer (their name, their company) takes only what the writer says about themselves, never what the screen says about someone else. If nothing there says what a blank holds, reply with the number, a colon and ?. Never give a name, a date or a number that is not written there. For a blank that lists choices, reply with the choice the text points to, the words given when none of them fits, or ? when nothing says. No other text.";
    return text;
}

// Asks for a bare yes or no after the colon because refused() looks only at how that part begins.
const std::string& checkInstructions() {
    static const std::string text = "You check the blanks someone filled in a template against what the writer typed and what is on their screen. The user's message has <note>, what the writer typed; <field>, the text they are writing in; <screen>, text near where they type; and <copied>, text they copied. Then the template, with numbered blanks, and claims, one per blank: the words put in it, and what it holds. For each claim reply yes when the text plainly says those words are that thing, and no when it does not say so, when the words are about something or someone else, or when you would have to guess. One line per claim: its number, a colon, and yes or no. No other text.";
    return text;
}

// Each user turn copies the layout message() produces, so a change there belongs here as well. The
// first exchange answers "20 minutes" to a list of 10 minutes, 30 minutes and an hour; parse()
// keeps such an answer off the list only for a hole that is placed in the text.
const std::vector<ComposeRequest::Turn>& fillExamples() {
    static const std::vector<ComposeRequest::Turn> turns{
        {"<note>Noemi —\n\nTraffic is bad, I'll be about 20 minutes behind for the budget review.</note>\n\n<template>Hi [1], sorry I'm late for [2]. I'll be there in [3]. Thanks, [4]</template>\n\nBlanks:\n1: words in place of “everyone”\n2: words in place of “the meeting”\n3: choose one of 10 minutes | 30 minutes | an hour\n4: words in place of “Jonas”",
         "1: Noemi\n2: the budget review\n3: 20 minutes\n4: ?"},
        {"<screen>Re: Invoice 2214 is overdue\nTeodor Lund\nHi, our invoice 2214 for March is still unpaid. Can you check what happened?</screen>\n\n<template>Hi [1], thanks for flagging invoice [2]. I've [3] and will confirm by [4].</template>\n\nBlanks:\n1: words, meaning their first name\n2: a number in place of “1001”\n3: words in place of “passed it on”\n4: a date in place of “tomorrow”",
         "1: Teodor\n2: 2214\n3: ?\n4: ?"},
        {"<note>Thanks for the call.</note>\n\n<template>Hi [1], I'll send the [2] by [3].</template>\n\nBlanks:\n1: words in place of “there”\n2: words in place of “notes”\n3: choose one of today | tomorrow | Friday",
         "1: ?\n2: ?\n3: ?"},
    };
    return turns;
}

// Uses the claim layout of checkPrompt(). The last exchange has a numbered list inside the
// template, where "1. [3]" shows that a claim's number refers to the bracketed blank and not to
// the list position.
const std::vector<ComposeRequest::Turn>& checkExamples() {
    static const std::vector<ComposeRequest::Turn> turns{
        {"<note>Noemi, invoice 2214, refund done</note>\n\n<screen>Ticket #882 · Noemi Varga · Plan: Team</screen>\n\n<template>Hi [1], the refund for invoice [2] takes [3]. Sorry for [4].</template>\n\nClaims:\n1: “Noemi” is the customer's first name\n2: “2214” is the invoice number\n3: “Team” is how long the refund takes\n4: “Ticket #882” is the reason for the delay",
         "1: yes\n2: yes\n3: no\n4: no"},
        {"<field>Thanks for the demo yesterday! Could you send the pricing? Ivo</field>\n\n<template>Hi [1], thanks for your time [2]. [3] will be in touch.</template>\n\nClaims:\n1: “Ivo” is their first name\n2: “yesterday” is when the demo was\n3: “Ivo” is who takes over",
         "1: yes\n2: yes\n3: no"},
        {"<note>Budget review with Otto, 45 minutes</note>\n\n<template>[1] on [2]\n\n1. [3]\n2. [4]</template>\n\nClaims:\n1: “Budget review” is the meeting\n2: “45 minutes” is the date\n3: “review the budget” is the first topic\n4: “Otto” is the second topic",
         "1: yes\n2: no\n3: no\n4: no"},
    };
    return turns;
}

// Works in two passes: first it gathers every hole inside an optional part that starts off, at any
// nesting depth, then it returns the others in the snippet's order. Optional blanks themselves are
// never asked, as they are switches and not words. If optional 2 starts off and contains 3,
// neither is returned; if 2 starts on, 3 is.
std::vector<Snippet::Hole> asked(const Snippet& snippet, const Blanks& blanks, const std::set<int64_t>& skipping) {
    std::set<int64_t> hidden;
    std::function<void(const std::vector<Snippet::Piece>&)> hide = [&](const std::vector<Snippet::Piece>& pieces) {
        for (const auto& piece : pieces) {
            if (piece.kind != Snippet::Piece::Kind::hole) continue;
            // A number already hidden is not entered again, which also ends the recursion if holes
            // contain each other.
            if (!hidden.insert(piece.number).second) continue;
            const Snippet::Hole* inner = holeOf(snippet, piece.number);
            if (inner && inner->content) hide(*inner->content);
        }
    };
    for (const auto& hole : snippet.holes) {
        if (startsOff(description(blanks, hole.id)) && hole.content) hide(*hole.content);
    }
    std::vector<Snippet::Hole> out;
    for (const auto& hole : snippet.holes) {
        const Template::Blank* d = description(blanks, hole.id);
        if (d && d->type == Template::Blank::Kind::optional) continue;
        if (skipping.count(hole.id) || hidden.count(hole.id)) continue;
        out.push_back(hole);
    }
    return out;
}

// Renders the template as the model sees it, with hole 3 written as [3]. It leaves out the same
// switched-off parts as asked(), so the text shows no number from them that the blank list lacks.
std::string shown(const Snippet& snippet, const Blanks& blanks, const std::set<int64_t>& skipping) {
    std::string out;
    std::function<void(const std::vector<Snippet::Piece>&, int)> render = [&](const std::vector<Snippet::Piece>& pieces,
                                                                               int depth) {
        for (const auto& piece : pieces) {
            switch (piece.kind) {
            case Snippet::Piece::Kind::text: out += piece.text; break;
            case Snippet::Piece::Kind::caret: break;
            case Snippet::Piece::Kind::hole: {
                const Template::Blank* d = description(blanks, piece.number);
                const Snippet::Hole* hole = holeOf(snippet, piece.number);
                if (startsOff(d)) break;
                if (d && d->type == Template::Blank::Kind::optional && hole && hole->content) {
                    // An optional part that is on shows its content without a number of its own.
                    // The depth limit is what stops the recursion here, as no visited numbers are
                    // kept.
                    if (depth < Snippet::maximumDepth) render(*hole->content, depth + 1);
                } else if (skipping.count(piece.number)) {
                    // A skipped blank reads as its fallback words, which keeps the sentence whole
                    // without inviting an answer.
                    if (hole) out += hole->fallback;
                } else {
                    out += "[" + std::to_string(piece.number) + "]";
                }
                break;
            }
            case Snippet::Piece::Kind::when: {
                const Snippet::Hole* hole = holeOf(snippet, piece.number);
                // A hole that only steers a condition has no spot in the text, so its number is
                // written where the condition stands. The branches' own text is not rendered.
                if (hole && !hole->placed && !skipping.count(piece.number)) {
                    out += "[" + std::to_string(piece.number) + "]";
                }
                break;
            }
            }
        }
    };
    render(snippet.pieces, 0);
    return out;
}

std::string given(const FillContext& context) {
    // Only the bounded copy is sent, so the lengths that count are those after bounded(), not
    // those of the caller's context.
    FillContext cut = context.bounded();
    std::string out;
    auto add = [&](const char* tag, const std::string& text) {
        // Empty sections leave no tag behind. Each written section ends in a blank line, so the
        // template can follow directly, and an empty context gives an empty string.
        if (text.empty()) return;
        out += std::string("<") + tag + ">" + text + "</" + tag + ">\n\n";
    };
    add("note", cut.note);
    add("field", cut.after);
    add("screen", cut.screen);
    add("copied", cut.clipboard);
    return out;
}

namespace {

// Writes what one blank holds. For blank 4, a date with fallback "tomorrow", the line is "4: a
// date in place of “tomorrow”"; with the hint "the due day" it is "4: a date, meaning the due
// day"; with outline set and no hint it is "4: a date, meaning tomorrow".
std::string blankLine(const Snippet::Hole& hole, const Template::Blank* d, bool outline) {
    std::string line = std::to_string(hole.id);
    if (hole.options) {
        bool many = d && d->type == Template::Blank::Kind::many;
        line += (many ? ": one or more of " : ": choose one of ") + joinedWith(*hole.options, " | ");
    } else {
        // A missing description and a description without a type both end up as plain words.
        auto type = d ? d->type : std::nullopt;
        if (type == Template::Blank::Kind::paragraph) line += ": a sentence or two";
        else if (type == Template::Blank::Kind::date) line += ": a date";
        else if (type == Template::Blank::Kind::number) line += ": a number";
        else line += ": words";
    }
    bool hinted = d && d->hint;
    // The fallback is quoted as replaceable words only when nothing better describes the blank. A
    // hint takes its place, an outline treats it as a meaning, and a choice already lists its
    // options.
    if (!hole.options && !hole.fallback.empty() && !outline && !hinted) {
        line += " in place of \u201C" + hole.fallback + "\u201D";
    }
    if (hinted) line += ", meaning " + *d->hint;
    else if (outline && !hole.fallback.empty()) line += ", meaning " + hole.fallback;
    return line;
}

}  // namespace

std::string message(const Snippet& snippet, const FillContext& context, const Blanks& blanks,
                    const std::set<int64_t>& skipping, bool outline) {
    std::vector<std::string> lines;
    // The same skipping set goes to asked() and shown(); with different sets the list could name a
    // number the template does not show.
    for (const auto& hole : asked(snippet, blanks, skipping)) {
        lines.push_back(blankLine(hole, description(blanks, hole.id), outline));
    }
    return given(context) + "<template>" + shown(snippet, blanks, skipping) + "</template>\n\nBlanks:\n" +
           joinedWith(lines, "\n");
}

// Gives nullopt when no hole is left to ask about or the context has no text, so the caller has no
// request to send.
std::optional<Prompt> prompt(const Snippet& snippet, const FillContext& context, const Blanks& blanks,
                             const std::set<int64_t>& skipping, bool outline) {
    if (asked(snippet, blanks, skipping).empty()) return std::nullopt;
    FillContext cut = context.bounded();
    // Tests the bounded context, the same cut given() sends, so the request cannot go out with
    // every section empty.
    if (cut.note.empty() && cut.after.empty() && cut.screen.empty() && cut.clipboard.empty()) return std::nullopt;
    return Prompt{fillInstructions(), fillExamples(), message(snippet, context, blanks, skipping, outline),
                  std::nullopt};
}

std::optional<Prompt> prompt(const Snippet& snippet, const std::string& note) {
    // With no descriptions, no hole counts as optional or hinted, so all of them are asked, by
    // their options or fallback alone.
    return prompt(snippet, FillContext{note, {}, {}, {}}, {}, {}, false);
}

// Turns each guess that needs checking into a claim under its own hole number, such as "2: “2214”
// is the invoice number". Guesses without a hole, exact listed choices and blanks hinted as names
// get no claim. Gives nullopt when no claim remains.
std::optional<Prompt> checkPrompt(const Guesses& guesses, const Snippet& snippet, const FillContext& context,
                                  const Blanks& blanks) {
    std::vector<std::string> lines;
    for (const auto& [number, guess] : guesses) {
        const Snippet::Hole* hole = holeOf(snippet, number);
        if (!hole) continue;
        // Only an exact match with an option skips the check. A placed choice answered off the
        // list, such as "20 minutes", is still claimed.
        if (hole->options && std::find(hole->options->begin(), hole->options->end(), guess) != hole->options->end())
            continue;
        const Template::Blank* d = description(blanks, number);
        // Matches "name" anywhere in the hint, in any case, so "First name" and "their company
        // name" both leave the guess unchecked.
        if (d && d->hint && templatetext::lowercased(*d->hint).find("name") != std::string::npos) continue;
        std::string holds;
        // The hint is the clearest claim; next come the words being replaced. With neither, the
        // blank's number is used so that the claim still has an object.
        if (d && d->hint) holds = *d->hint;
        else if (!hole->fallback.empty()) holds = "words in place of \u201C" + hole->fallback + "\u201D";
        else holds = "what goes in blank " + std::to_string(number);
        lines.push_back(std::to_string(number) + ": \u201C" + guess + "\u201D is " + holds);
    }
    if (lines.empty()) return std::nullopt;
    // Nothing is skipped here, so a blank that message() showed as its fallback appears by number
    // in the check.
    std::string user = given(context) + "<template>" + shown(snippet, blanks, {}) + "</template>\n\n" + "Claims:\n" +
                       joinedWith(lines, "\n");
    return Prompt{checkInstructions(), checkExamples(), user, std::nullopt};
}

// Makes two phrasings comparable by lowering case, evening out white space and dropping one
// leading article or possessive. "The  Meeting" and "your meeting" both become "meeting". A single
// word is kept even if it is on the list, so "the" does not become empty.
std::string bare(const std::string& text) {
    auto words = templatetext::whiteSpaceWords(templatetext::lowercased(text));
    static const std::set<std::string> leading{"a", "an", "the", "your", "their"};
    if (words.size() >= 2 && leading.count(words.front())) words.erase(words.begin());
    return joinedWith(words, " ");
}

// Reads the reply line by line and drops any line it can't use, so one bad line does not cost the
// others. What remains is at most one value per asked hole; a hole with no usable answer is absent
// from the result.
Guesses parse(const std::string& reply, const Snippet& snippet, const Blanks& blanks) {
    static const std::vector<std::string> labelTrim{" ", "[", "]", ".", "#", "-"};
    static const std::vector<std::string> quotes{"\"", "'", "\u201C", "\u201D", "\u2018", "\u2019", "`"};
    static const std::set<std::string> nothing{"?", "none", "n/a", "unknown", "unclear"};
    // Counted in characters, not bytes: a value of 80 passes and one of 81 is dropped.
    constexpr std::size_t longest = 80;
    std::set<int64_t> accepted;
    // Called with an empty skipping set, so answers to blanks the caller skipped are accepted
    // here; only optional blanks and those in switched-off parts are turned away.
    for (const auto& hole : asked(snippet, blanks, {})) accepted.insert(hole.id);

    Guesses out;
    for (const auto& raw : replyLines(reply)) {
        std::string line = templatetext::trimWhiteSpaceAndLineBreaks(raw);
        // Cuts at the first of four marks, so "1: Noemi", "1) Noemi", "1 = Noemi" and "1. Noemi"
        // all read alike. Later marks stay in the value, as in "3: 10:30".
        std::size_t mark = line.find_first_of(":=).");
        if (mark == std::string::npos) continue;
        // Brackets, # and list dashes are stripped before the number is read, so "- [2]: 2214"
        // still answers blank 2.
        auto number = decimal(trimmedOf(line.substr(0, mark), labelTrim));
        if (!number) continue;
        std::string value =
            trimmedOf(templatetext::trimWhiteSpaceAndLineBreaks(line.substr(mark + 1)), quotes);
        const Snippet::Hole* hole = holeOf(snippet, *number);
        // The first usable answer to a number wins. A rejected one is not stored, so "1: ?"
        // followed by "1: Noemi" still gives Noemi.
        if (!hole || !accepted.count(*number) || out.count(*number) || value.empty()) continue;
        if (nothing.count(templatetext::lowercased(value))) continue;
        // A bracket suggests that the reply copied a numbered blank from the template instead of
        // filling it.
        if (templatetext::count(value) > longest || value.find('[') != std::string::npos) continue;
        auto words = templatetext::whiteSpaceWords(value);
        // Catches a ? standing alone among other words, as in "Noemi ?"; "Noemi?" is one word and
        // passes.
        if (std::find(words.begin(), words.end(), "?") != words.end()) continue;
        if (hole->options) {
            auto option = std::find_if(hole->options->begin(), hole->options->end(),
                                       [&](const std::string& o) { return templatetext::equalIgnoringCase(o, value); });
            // A match in any case is stored in the template's own spelling, so later exact
            // comparisons with the options hold, including the one in checkPrompt().
            if (option != hole->options->end()) out[*number] = *option;
            else if (hole->placed) out[*number] = value;
            continue;
        }
        // Repeating the words to be replaced adds nothing: "Meeting" for the fallback "the
        // meeting" leaves the blank without a guess.
        if (bare(value) == bare(hole->fallback)) continue;
        const Template::Blank* d = description(blanks, *number);
        // The same goes for an answer that merely repeats the hint.
        if (d && d->hint && bare(value) == bare(*d->hint)) continue;
        out[*number] = value;
    }
    return out;
}

// Collects only explicit refusals. A claim with no line, or with a line that can't be read, is not
// in the set, so silence does not count as a no.
std::set<int64_t> refused(const std::string& reply) {
    static const std::vector<std::string> labelTrim{"[", "]", "#"};
    std::set<int64_t> out;
    for (const auto& line : replyLines(reply)) {
        std::vector<std::string> parts;
        // Splits at the first colon only, unlike parse(), which takes other marks as well.
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            parts.push_back(line);
        } else {
            if (colon > 0) parts.push_back(line.substr(0, colon));
            if (colon + 1 < line.size()) parts.push_back(line.substr(colon + 1));
        }
        // A line without a colon, or with nothing on one side of it, does not have two parts and
        // is dropped.
        if (parts.size() != 2) continue;
        // Must come before the tests below: the prefix test looks at position 0, so the space in
        // "3: no" would hide the answer.
        for (auto& part : parts) part = templatetext::trimHorizontal(part);
        auto number = decimal(trimmedOf(parts[0], labelTrim));
        if (!number) continue;
        // A prefix is enough, so "No." and "no, someone else" both refuse.
        if (templatetext::lowercased(parts[1]).rfind("no", 0) == 0) out.insert(*number);
    }
    return out;
}

}  // namespace FillInference

}  // namespace moxel
