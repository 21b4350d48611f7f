// A pack's fill test cases as a fill run uses them: a case read as the fill engine's texts, a
// model's guess graded against the answers, and the cases written back as the library keeps them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Library/FillCases.h"

namespace moxel {
namespace {

TEST(FillCases, ACaseGivesTheTextsAFillReads) {
    struct Row {
        const char* name;
        std::optional<std::string> title, screen, after, clipboard;
        FillContext expected;
    };
    // Expected texts stand in the order note, after, screen, clipboard, unlike the row's own
    // fields. The title goes in front of the screen text; when one of the two is absent the other
    // stands alone, with no stray line break.
    const Row rows[] = {
        {"title and screen, an empty line between", "Re: Invoice 2214", "Hi, it is unpaid.", std::nullopt,
         std::nullopt, {"Thanks", "", "Re: Invoice 2214\n\nHi, it is unpaid.", ""}},
        {"only the title", "Re: Invoice 2214", std::nullopt, "Best, Jo", "INV-2214",
         {"Thanks", "Best, Jo", "Re: Invoice 2214", "INV-2214"}},
        {"only the screen", std::nullopt, "Hi, it is unpaid.", std::nullopt, std::nullopt,
         {"Thanks", "", "Hi, it is unpaid.", ""}},
        {"neither", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {"Thanks", "", "", ""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FillCases::Case c;
        c.templateTrigger = "late";
        c.note = "Thanks";
        c.title = row.title;
        c.screen = row.screen;
        c.after = row.after;
        c.clipboard = row.clipboard;
        EXPECT_EQ(FillCases::context(c), row.expected);
    }
}

TEST(FillCases, ComparisonForm) {
    // Case, runs of white space and marks at either end do not count, so "..." comes down to
    // nothing. Lower-casing keeps ß as it is and does not turn it into "ss".
    const std::pair<const char*, const char*> rows[] = {
        {"  The   Quarterly Report. ", "the quarterly report"},
        {"«Straße\n\tam Ende»!?", "straße am ende"},
        {"Q3: 20% up", "q3: 20% up"},  // punctuation inside stays
        {"...", ""},
        {"", ""},
    };
    for (const auto& [text, form] : rows) EXPECT_EQ(FillCases::normalized(text), form) << text;
}

TEST(FillCases, GradingAGuess) {
    const std::string fiveLetters = "march";
    struct Row {
        const char* name;
        std::string guess;
        std::vector<std::string> answers;
        bool right;
    };
    // The padding sets the lengths: 3 + 5 + 47 = 55 characters pass and 3 + 5 + 52 = 60 fail, so a
    // short answer has a limit between those, well above four times its length, 20. For the long
    // answer 100 + 1 + 40 + 1 + 18 = 160, exactly 4 × 40, which still passes.
    const Row rows[] = {
        {"same words, other case and marks", "Quarterly report!", {"quarterly report"}, true},
        {"another word", "Monday", {"Tuesday"}, false},
        {"a few words around the answer", "the quarterly report", {"quarterly report"}, true},
        {"the second answer", "Teo", {"Teodor", "Teo"}, true},
        {"no answers", "anything", {}, false},
        {"55 characters holding a 5-character answer", "in " + fiveLetters + std::string(47, 'x'), {fiveLetters},
         true},
        {"60 characters holding a 5-character answer", "in " + fiveLetters + std::string(52, 'x'), {fiveLetters},
         false},
        {"a long answer allows four times its length",
         std::string(100, 'y') + " " + std::string(40, 'a') + " " + std::string(18, 'y'), {std::string(40, 'a')},
         true},
        {"an answer of punctuation only is held by no words", "Teodor", {"?!"}, false},
        {"an empty guess and an answer of punctuation only", " . ", {"?!"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An answer such as "?!" has an empty comparison form, which any text would contain, so it
        // matches only a guess whose form is empty too, as that of " . " is.
        EXPECT_EQ(FillCases::isRight(row.guess, row.answers), row.right);
    }
}

TEST(FillCases, WrittenAsTheLibraryKeepsThem) {
    // The null clipboard and the "extra" key are gone when written, while a null under "expect" is
    // kept, as it says that the blank has no answers.
    const auto text = R"({"pack": "support", "cases": [
        {"template": "late", "note": "Traffic", "title": "Standup", "clipboard": null, "extra": 1,
         "expect": {"1": ["Noemi", "noemi"], "2": null}},
        {"template": "thx", "note": "", "expect": {"1": null}}]})";
    auto read = FillCases::decode(nlohmann::json::parse(text));
    ASSERT_TRUE(read);
    const nlohmann::json written = read->toJSON();
    EXPECT_EQ(written, nlohmann::json::parse(R"({"pack": "support", "cases": [
        {"template": "late", "note": "Traffic", "title": "Standup", "expect": {"1": ["Noemi", "noemi"], "2": null}},
        {"template": "thx", "note": "", "expect": {"1": null}}]})"));
    // Reading the written form again gives an equal value, so what was left out on writing was not
    // part of what had been read.
    EXPECT_EQ(FillCases::decode(written), read);

    // An expected blank without answers is written as null.
    FillCases cases{"support", {FillCases::Case{"late", "x", {}, {}, {}, {}, {{"1", std::vector<std::string>{}}}}}};
    EXPECT_TRUE(cases.toJSON()["cases"][0]["expect"]["1"].is_null());
}

}  // namespace
}  // namespace moxel
