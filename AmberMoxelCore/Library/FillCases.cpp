/*
 * Turns a JSON object of test cases into plain values and back, checks those values against a
 * template pack, and grades a guess against a blank's accepted answers. Decoding looks at shape
 * alone: whether a case's template and blanks exist is left to the check against the pack, which
 * should come before the cases are used. Each case then supplies the texts for a fill. Grading
 * compares guess and answers in one normalized form, so both sides must go through the same
 * normalization. Nothing here keeps state between calls.
 */
#include "Library/FillCases.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <unicode/uchar.h>

#include "Templates/MomentSource.h"
#include "Templates/Snippet.h"
#include "Templates/TemplatePack.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

// A required text member; false when it is missing or not a text.
bool text(const nlohmann::json& object, const char* name, std::string& into) {
    auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return false;
    into = found->get<std::string>();
    return true;
}

// An optional text member: absent or null is nothing; another type fails.
bool optionalText(const nlohmann::json& object, const char* name, std::optional<std::string>& into) {
    auto found = object.find(name);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_string()) return false;
    into = found->get<std::string>();
    return true;
}

}  // namespace

// All or nothing: one malformed case rejects the whole object, so a caller does not work with a
// partial list. Unknown keys are ignored.
std::optional<FillCases> FillCases::decode(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    FillCases read;
    if (!text(json, "pack", read.pack)) return std::nullopt;
    auto cases = json.find("cases");
    if (cases == json.end() || !cases->is_array()) return std::nullopt;
    for (const auto& item : *cases) {
        if (!item.is_object()) return std::nullopt;
        Case c;
        if (!text(item, "template", c.templateTrigger) || !text(item, "note", c.note)) return std::nullopt;
        if (!optionalText(item, "after", c.after) || !optionalText(item, "screen", c.screen) ||
            !optionalText(item, "title", c.title) || !optionalText(item, "clipboard", c.clipboard))
            return std::nullopt;
        auto expect = item.find("expect");
        if (expect == item.end() || !expect->is_object()) return std::nullopt;
        for (auto it = expect->begin(); it != expect->end(); ++it) {
            // Null and an empty array stay distinct here: null becomes a blank with no answer,
            // while an empty array is kept as an empty list so that problem() can report it.
            if (it->is_null()) {
                c.expect.emplace(it.key(), std::nullopt);
                continue;
            }
            if (!it->is_array()) return std::nullopt;
            std::vector<std::string> answers;
            for (const auto& answer : *it) {
                if (!answer.is_string()) return std::nullopt;
                answers.push_back(answer.get<std::string>());
            }
            c.expect.emplace(it.key(), std::move(answers));
        }
        read.cases.push_back(std::move(c));
    }
    return read;
}

// Checks run from the pack down to the single blank and stop at the first misfit. Cases are
// numbered from 1 in the messages, so cases[0] is reported as "Case 1".
std::optional<std::string> FillCases::problem(const TemplatePack& against) const {
    if (pack != against.id) return "These cases are for " + pack + ", not " + against.id + ".";
    if (cases.empty()) return "There are no cases.";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string n = std::to_string(i + 1);
        auto found = std::find_if(against.templates.begin(), against.templates.end(),
                                  [&](const Template& t) { return t.trigger == c.templateTrigger; });
        if (found == against.templates.end())
            return "Case " + n + " names “" + c.templateTrigger + "”, which the pack does not have.";
        std::set<std::string> numbers;  // ordered as texts: "10" before "2"
        // The blanks are found by parsing the template's own text. Their ids become decimal text
        // because the keys of expect are text too: id 2 matches "2" but not "02". A set folds a
        // repeated id into one.
        for (const auto& hole : Snippet::parse(found->text, {}, MomentSource::now()).holes)
            numbers.insert(std::to_string(hole.id));
        // A case must expect at least one blank, and each blank it names must exist. It need not
        // name all of the template's blanks.
        bool fits = !c.expect.empty() &&
                    std::all_of(c.expect.begin(), c.expect.end(), [&](const auto& e) { return numbers.count(e.first); });
        if (!fits) {
            std::string listed;
            for (const auto& number : numbers) listed += (listed.empty() ? "" : ", ") + number;
            return "Case " + n + " expects blanks “" + c.templateTrigger + "” does not have (it has " + listed + ").";
        }
        for (const auto& [blank, answers] : c.expect)
            if (answers && answers->empty()) return "Case " + n + " lists no answers for a blank; use null for none.";
    }
    return std::nullopt;
}

nlohmann::json FillCases::toJSON() const {
    nlohmann::json list = nlohmann::json::array();
    for (const Case& c : cases) {
        nlohmann::json item{{"template", c.templateTrigger}, {"note", c.note}};
        if (c.after) item["after"] = *c.after;
        if (c.screen) item["screen"] = *c.screen;
        if (c.title) item["title"] = *c.title;
        if (c.clipboard) item["clipboard"] = *c.clipboard;
        nlohmann::json expect = nlohmann::json::object();
        // An empty list is written as null, so decoding the result gives a blank with no answer
        // instead of an empty list.
        for (const auto& [blank, answers] : c.expect)
            expect[blank] = answers && !answers->empty() ? nlohmann::json(*answers) : nlohmann::json(nullptr);
        item["expect"] = std::move(expect);
        list.push_back(std::move(item));
    }
    return nlohmann::json{{"pack", pack}, {"cases", std::move(list)}};
}

FillContext FillCases::context(const Case& c) {
    std::string screen;
    if (c.title) screen = *c.title;
    // Title "Mail" and screen "Inbox" give "Mail", an empty line, "Inbox". The test is for
    // presence, so a present but empty title still puts the separator in front.
    if (c.screen) screen += (c.title ? "\n\n" : "") + *c.screen;
    return FillContext{c.note, c.after.value_or(""), std::move(screen), c.clipboard.value_or("")};
}

// Changes only the comparison form: "(Hello,  World!)" becomes "hello, world". The inner comma
// stays, since trimming touches just the two ends.
std::string FillCases::normalized(const std::string& text) {
    std::string joined;
    for (const auto& word : templatetext::whiteSpaceWords(templatetext::lowercased(text)))
        joined += (joined.empty() ? "" : " ") + word;
    // Trimmed by whole characters: a character goes when its first scalar is punctuation, a
    // space or a tab.
    auto characters = templatetext::characters(joined);
    // u_ispunct covers Unicode punctuation but not symbols, so "$5." is trimmed to "$5".
    auto trimmed = [](std::string_view character) {
        const char32_t c = templatetext::firstScalar(character);
        return c == U' ' || c == U'\t' || u_ispunct(static_cast<UChar32>(c));
    };
    // The bounds close in on each other. For text made of punctuation alone, from reaches to, the
    // second loop does not run and the result is empty.
    std::size_t from = 0, to = characters.size();
    while (from < to && trimmed(characters[from])) ++from;
    while (to > from && trimmed(characters[to - 1])) --to;
    return templatetext::joined(characters, from, to);
}

bool FillCases::isRight(const std::string& guess, const std::vector<std::string>& answers) {
    const std::string said = normalized(guess);
    const std::size_t saidLength = templatetext::count(said);
    for (const auto& answer : answers) {
        const std::string right = normalized(answer);
        if (said == right) return true;
        // Searching for an empty text succeeds at position 0 of any guess, so without the zero
        // check an answer of mere punctuation would accept guesses of up to 50 characters.
        const std::size_t length = templatetext::count(right);
        // An answer with nothing left to compare (only punctuation) is held by no guess but an empty one.
        if (length == 0) continue;
        // The limit keeps a long ramble from passing because it happens to contain the answer. An
        // answer of 5 characters allows max(20, 55) = 55, one of 20 allows max(80, 70) = 80; the
        // factor takes over from 17 characters on.
        if (said.find(right) != std::string::npos && saidLength <= std::max(4 * length, length + 50)) return true;
    }
    return false;
}

// Counts blanks marked null; a blank with an empty list is not counted.
int64_t FillCases::unanswerable() const {
    int64_t count = 0;
    for (const Case& c : cases)
        for (const auto& [blank, answers] : c.expect)
            if (!answers) ++count;
    return count;
}

}  // namespace moxel
