// Faults in choices and sections, worded as sentences for the writer.
#include <algorithm>
#include <set>

#include "Templates/Snippet.h"
#include "Templates/TemplateFields.h"
#include "Text/TemplateText.h"

namespace moxel {

// A message that ends in a question, such as the one with "did you mean", keeps its question mark.
// Any other gets a full stop.
std::string sentenceOf(const std::string& message) {
    if (!message.empty() && message.back() == '?') return message;
    return message + ".";
}

namespace {

const char* const open = "\xE2\x80\x9C";    // “
const char* const close = "\xE2\x80\x9D";   // ”
const char* const apostrophe = "\xE2\x80\x99";
const char* const ellipsis = "\xE2\x80\xA6";

std::string trimSpaces(const std::string& word) { return templatetext::trimHorizontal(word); }

// Collects the numbers of blanks that have no options, also those inside other blanks and inside
// the arms of conditional words. The walk needs them to tell a number that is a plain blank from
// one that isn't found at all.
void blanksOf(const std::vector<Snippet::Element>& elements, std::set<int64_t>& plain) {
    for (const auto& e : elements) {
        if (e.kind == Snippet::Element::Kind::stop) {
            // Number 0 is where the cursor ends, so it is not counted as a blank of words.
            if (!e.options && e.number != 0) plain.insert(e.number);
            if (e.content) blanksOf(*e.content, plain);
        } else if (e.kind == Snippet::Element::Kind::when) {
            for (const auto& arm : e.arms) blanksOf(arm.content, plain);
        }
    }
}

// Gathers the problems of one text. lists, plain and utf16 must be filled before walk() or add()
// runs, since both read them without checking that they are there.
struct Checker {
    std::map<int64_t, Snippet::ChoiceList> lists;
    std::set<int64_t> plain;
    // The UTF-16 offset for each character position. The upper end of a range is looked up too, so
    // a range that reaches the end of the text needs an entry past the last character.
    std::vector<int64_t> utf16;
    // Choice numbers whose conditional words have been met already, so that a choice with a single
    // option is reported once.
    std::set<int64_t> seen;
    std::vector<Snippet::ChoiceProblem> problems;

    std::vector<std::string> choicesOf(int64_t id) const {
        auto it = lists.find(id);
        return it == lists.end() ? std::vector<std::string>{} : it->second.options;
    }
    // Turns a range counted in characters into one counted in UTF-16 units.
    Snippet::Range units(const Snippet::Range& r) const {
        return {utf16[static_cast<std::size_t>(r.lower)], utf16[static_cast<std::size_t>(r.upper)]};
    }
    // The choice's options are copied into the problem, so message() can word it later without the
    // checker. outer has a meaning only for nested.
    void add(Snippet::ChoiceProblem::Kind kind, int64_t id, const Snippet::Range& range, std::string word = {},
             std::optional<std::string> suggestion = std::nullopt, int64_t outer = 0) {
        Snippet::ChoiceProblem p;
        p.kind = kind;
        p.id = id;
        p.word = std::move(word);
        p.outer = outer;
        p.choices = choicesOf(id);
        p.suggestion = std::move(suggestion);
        p.range = units(range);
        problems.push_back(std::move(p));
    }

    // Goes through the elements depth first. inside is the number of the nearest enclosing
    // conditional words, and is empty at the top level.
    void walk(const std::vector<Snippet::Element>& elements, std::optional<int64_t> inside) {
        using Kind = Snippet::ChoiceProblem::Kind;
        for (const auto& e : elements) {
            if (e.kind == Snippet::Element::Kind::when) {
                int64_t n = e.number;
                if (inside) add(Kind::nested, n, e.range, {}, std::nullopt, *inside);
                bool isNew = seen.insert(n).second;
                auto list = lists.find(n);
                bool known = list != lists.end();
                if (known) {
                    // Applies only to the first set of words for this number, and only if its list
                    // is not marked placed and holds a single option.
                    if (isNew && !list->second.placed && list->second.options.size() == 1)
                        add(Kind::oneChoice, n, e.range, list->second.options.front());
                } else if (plain.count(n)) {
                    // A number that is neither a choice nor a plain blank gets no problem here.
                    add(Kind::notAChoice, n, e.range);
                }
                std::vector<std::string> trimmedOptions;
                // Options and arm names are both trimmed before they are compared, so spaces
                // around a name don't make it unknown.
                if (known) {
                    for (const auto& o : list->second.options) trimmedOptions.push_back(trimSpaces(o));
                }
                // Shared by all the arms of this element, so a name repeated in a later arm is
                // found as well as one repeated within an arm.
                std::set<std::string> named;
                for (const auto& arm : e.arms) {
                    std::vector<std::string> words;
                    for (const auto& w : arm.choices) words.push_back(trimSpaces(w));
                    bool anyEmpty = std::any_of(words.begin(), words.end(), [](const std::string& w) { return w.empty(); });
                    // Reported once for an arm, however many of its names are empty. The names
                    // that aren't empty are still checked below.
                    if (words.empty() || anyEmpty) add(Kind::noChoice, n, e.range);
                    for (const auto& word : words) {
                        if (word.empty()) continue;
                        if (!named.insert(word).second) {
                            add(Kind::namedTwice, n, e.range, word);
                            // A repeated name skips the check below, so an unknown name written
                            // twice gives one unknownChoice and one namedTwice, not two of the
                            // first.
                            continue;
                        }
                        if (known && std::find(trimmedOptions.begin(), trimmedOptions.end(), word) == trimmedOptions.end())
                            add(Kind::unknownChoice, n, e.range, word, Snippet::closest(word, trimmedOptions));
                    }
                    // The arm's content is walked with this number as inside, so conditional words
                    // found in it are reported as nested.
                    walk(arm.content, n);
                }
            } else if (e.kind == Snippet::Element::Kind::stop) {
                // Compared with the nearest enclosing number only. A blank's own content, walked
                // next, keeps the same inside, because a blank doesn't start conditional words.
                if (e.options && inside && e.number == *inside) add(Kind::insideItself, e.number, e.range);
                if (e.content) walk(*e.content, inside);
            }
        }
    }
};

}  // namespace

// Scans the text once, walks the elements that were understood, then adds the parts the scan noted
// as broken. The result is in text order, with ranges in UTF-16 units.
std::vector<Snippet::ChoiceProblem> Snippet::choiceProblems(const std::string& text) {
    auto chars = templatetext::characters(text);
    Notes notes;
    // The scan also fills notes.broken, which is read further down.
    auto elements = scan(chars, notes);
    Checker checker;
    checker.utf16 = templatetext::utf16Offsets(chars);
    checker.lists = choiceLists(elements);
    blanksOf(elements, checker.plain);
    checker.walk(elements, std::nullopt);

    for (const auto& b : apart(notes.broken)) {
        // Any broken kind other than noEnd and noWords is reported as notAChoice.
        ChoiceProblem::Kind kind = b.kind == BrokenKind::noEnd     ? ChoiceProblem::Kind::noEnd
                                   : b.kind == BrokenKind::noWords ? ChoiceProblem::Kind::noWords
                                                                   : ChoiceProblem::Kind::notAChoice;
        checker.add(kind, b.id, b.written);
    }
    // Broken parts were added after the walk, so the list has to be sorted by position. The sort
    // is stable: problems that start at the same place keep the order in which they were found.
    std::stable_sort(checker.problems.begin(), checker.problems.end(),
                     [](const ChoiceProblem& a, const ChoiceProblem& b) { return a.range.lower < b.range.lower; });
    return checker.problems;
}

// A match that differs only in case wins at once. Otherwise the choice with the smallest distance
// is offered if it is near enough, and the first of equals is taken.
std::optional<std::string> Snippet::closest(const std::string& word, const std::vector<std::string>& choices) {
    for (const auto& c : choices) {
        if (templatetext::equalIgnoringCase(c, word)) return c;
    }
    // With no choices there would be no element at best to return.
    if (choices.empty()) return std::nullopt;
    std::string lower = templatetext::lowercased(word);
    std::size_t best = 0;
    int64_t bestDistance = -1;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        int64_t d = TemplateFields::distance(lower, templatetext::lowercased(choices[i]));
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    std::size_t length = templatetext::count(word);
    // The allowed distance grows with the word: six characters or more accept a distance of up to
    // 2, five or fewer only up to 1. Short words would otherwise be matched to unrelated ones.
    if ((length > 5 && bestDistance < 3) || (length <= 5 && bestDistance < 2)) return choices[best];
    return std::nullopt;
}

// Leaves out the final full stop, which sentence() adds. Built only from what add() stored in the
// problem.
std::string Snippet::ChoiceProblem::message() const {
    std::string n = std::to_string(id);
    switch (kind) {
    case Kind::unknownChoice: {
        std::string list;
        // When the choice has no known options, the brackets are left out altogether.
        if (!choices.empty()) {
            list = " (";
            for (std::size_t i = 0; i < choices.size(); ++i) {
                if (i) list += ", ";
                list += open + choices[i] + close;
            }
            list += ")";
        }
        std::string hint = suggestion ? std::string(": did you mean ") + open + *suggestion + close + "?" : std::string();
        // With the word "frend", choice 1, the options "friend" and "client" and the suggestion
        // "friend", this reads: “frend” isn’t one of choice 1’s (“friend”, “client”), so its words
        // are never typed: did you mean “friend”?
        return open + word + close + " isn" + apostrophe + "t one of choice " + n + apostrophe + "s" + list +
               ", so its words are never typed" + hint;
    }
    case Kind::namedTwice:
        return open + word + close + " is named twice in the words that follow choice " + n + ": once is enough";
    case Kind::oneChoice:
        // The example reuses the writer's own word: choice 2 with only "yes" shows
        // ${2=yes:…|other:}.
        return "The words that follow choice " + n + " name only " + open + word + close +
               ", so there is nothing to choose: name the other choices too, ${" + n + "=" + word + ":" + ellipsis +
               "|other:}";
    case Kind::nested:
        return "The words that follow choice " + n + " are inside the ones that follow choice " + std::to_string(outer) +
               ": Moxel reads one at a time, so write them side by side";
    case Kind::noEnd:
        return "The words that follow choice " + n + " have no end, so they are typed as written: close them with }";
    case Kind::noWords:
        return "Each part of the words that follow choice " + n + " names its choices, then a colon and its words: ${" +
               n + "=a:" + ellipsis + "|b:" + ellipsis + "}";
    case Kind::noChoice:
        return "A part of the words that follow choice " + n + " names no choice: write it before the colon, ${" + n +
               "=a:" + ellipsis + "}";
    case Kind::notAChoice:
        // Id 0 can only come from the broken parts, as blanksOf leaves 0 out and the walk
        // therefore never reports it as a plain blank.
        if (id == 0) return "$0 is where the cursor ends, not a choice, so no words can follow it";
        return "Blank " + n + " is a blank of words, not a choice, so no words can follow its choices: write it as one, ${" +
               n + "|a,b|}";
    case Kind::insideItself:
        return "Choice " + n + " is written inside the words that follow it, so they would hide it: write it outside them";
    }
    return {};
}

std::string Snippet::ChoiceProblem::sentence() const { return sentenceOf(message()); }

}  // namespace moxel
