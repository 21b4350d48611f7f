#pragma once
// The fill test cases of one template pack, as the library keeps them in its "tests" folder:
// which template each case expands and, per blank, the answers a fill may give (or none, when
// nothing around the template says what the blank holds). Read from JSON and checked against
// the pack they name; a case as the fill engine's texts, and a model's guess graded against the
// answers. A plain value; any thread. Lengths count grapheme clusters.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Fill/FillContext.h"

namespace moxel {

struct TemplatePack;

struct FillCases {
    struct Case {
        std::string templateTrigger;  // "template"
        std::string note;
        std::optional<std::string> after, screen, title, clipboard;
        // Blank number as decimal text → the accepted answers, or nothing for "no answer".
        std::map<std::string, std::optional<std::vector<std::string>>> expect;
        bool operator==(const Case&) const = default;
    };

    std::string pack;
    std::vector<Case> cases;
    bool operator==(const FillCases&) const = default;

    // Nothing when the JSON is not a cases object (a required key missing or of the wrong type).
    static std::optional<FillCases> decode(const nlohmann::json& json);
    // "pack" and "cases"; a case's optional texts only when present, an empty list of answers
    // as null.
    nlohmann::json toJSON() const;

    // The texts a fill reads for the case: its note, the text after (empty when none), the title
    // and the screen text joined by an empty line (either alone when the other is absent), the
    // clipboard (empty when none).
    static FillContext context(const Case& c);
    // Lower-cased, white space runs as one space, punctuation, spaces and tabs trimmed from both ends.
    static std::string normalized(const std::string& text);
    // The guess equals an answer, or holds one and is at most max(4 × its length, its length + 50)
    // characters long (in comparison form). No answers: false.
    static bool isRight(const std::string& guess, const std::vector<std::string>& answers);
    // The first way the cases do not fit `pack`, as a sentence; nothing when they fit.
    std::optional<std::string> problem(const TemplatePack& against) const;
    // Blanks expected to get no answer, over all cases.
    int64_t unanswerable() const;
};

}  // namespace moxel
