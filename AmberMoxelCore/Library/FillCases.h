#pragma once
// The fill test cases of one template pack, as the library keeps them in its "tests" folder:
// which template each case expands and, per blank, the answers a fill may give (or none, when
// nothing around the template says what the blank holds). Read from JSON and checked against
// the pack they name. A plain value; any thread.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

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
    // The first way the cases do not fit `pack`, as a sentence; nothing when they fit.
    std::optional<std::string> problem(const TemplatePack& against) const;
    // Blanks expected to get no answer, over all cases.
    int64_t unanswerable() const;
};

}  // namespace moxel
