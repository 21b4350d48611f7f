/*
 * Checks the decisions behind the slash menu on plain values, with no window, field or model
 * involved. They are taken in the order a user meets them: which rows a query lists, how templates
 * are ranked for a searched text, what one more key makes of the query, and what accepting a row
 * does. Most tests walk a table of cases whose name is printed on failure, so one wrong case does
 * not hide the others. The edit distance and the one-slip rule are also checked by themselves.
 */
#include <gtest/gtest.h>

#include "Templates/SlashEntry.h"

namespace moxel {
namespace {

// The title is copied from the entry, since the parameter has already been moved from by then.
SlashEntry slashRow(std::string name, double weight = 0) {
    SlashEntry e;
    e.name = std::move(name);
    e.title = e.name;
    e.weight = weight;
    return e;
}

// The search words and the body are stored as given. A caller that wants them matched regardless
// of case and accents passes them through SlashMenu::searchable first, as the ranking test does.
SlashEntry templateRow(std::string name, std::optional<std::string> search = std::nullopt,
                       std::optional<std::string> text = std::nullopt, double weight = 0) {
    SlashEntry e = slashRow(std::move(name), weight);
    e.search = std::move(search);
    e.text = std::move(text);
    return e;
}

std::vector<std::string> slashNames(const std::vector<SlashEntry>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name);
    return out;
}

// The rows stand out of name order, so a sorted result can only come from the filter. Names with a
// leading tilde are templates, the rest are commands.
const std::vector<SlashEntry> catalogue = {
    slashRow("plan"),  slashRow("later"), slashRow("translate"), slashRow("blank"), slashRow("last"),
    slashRow("/"),     slashRow("tra-x"), templateRow("~sig"), templateRow("~signature"),
};

TEST(SlashMenuTest, CommandQueriesListPrefixMatchesThenContainingNamesInNameOrder) {
    struct Case {
        const char* name;
        std::string query;
        // Matters for template queries only: "~si" lists two templates without it and none with
        // it, while "tra" lists the same commands either way.
        bool exact;
        std::vector<std::string> shown;
    };
    // For "la", "last" and "later" start with the query and come first, though "blank" sorts
    // before both. "blank", "plan" and "translate" only contain it and follow in their own name
    // order. "tra-x" precedes "translate" because a hyphen sorts before letters. The empty query
    // leaves out both template rows.
    const std::vector<Case> cases = {
        {"only the slash lists every command, sorted", "", false,
         {"/", "blank", "last", "later", "plan", "tra-x", "translate"}},
        {"prefix matches before containing ones", "la", false, {"last", "later", "blank", "plan", "translate"}},
        {"upper-case query is lowered", "LA", false, {"last", "later", "blank", "plan", "translate"}},
        {"exact changes nothing for commands", "tra", true, {"tra-x", "translate"}},
        {"no near misses for commands", "trnaslate", false, {}},
        {"the templates prefix alone lists nothing", "~", false, {}},
        {"a code editor lists only the exact template", "~sig", true, {"~sig"}},
        {"a code editor lists nothing for a partial trigger", "~si", true, {}},
        {"templates are searched elsewhere", "~si", false, {"~sig", "~signature"}},
    };
    for (const auto& c : cases) EXPECT_EQ(slashNames(SlashMenu::filter(catalogue, c.query, c.exact)), c.shown) << c.name;
}

TEST(SlashMenuTest, TemplateSearchRanksByTierThenWeightThenName) {
    // One row for each way "meet" can match. Weight counts only within a tier: "~zz" with 5 passes
    // "~standup", which also matches by its search words, but stays behind "~meeting", whose name
    // starts with the text and whose weight is 0.
    const std::vector<SlashEntry> rows = {
        templateRow("~gomeet"),
        templateRow("~standup", SlashMenu::searchable("Weekly meet notes")),
        templateRow("~meeting"),
        templateRow("~zz", SlashMenu::searchable("meet"), std::nullopt, 5),
        templateRow("~body", std::nullopt, SlashMenu::searchable("We meet at noon")),
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> found;
    };
    // A slip is forgiven against the name only: "mew" is one letter away from the start of
    // "meeting" and finds it, but not "~zz", whose search word "meet" is just as near. In
    // "mteeing" the t has moved past two letters, which takes two edits.
    const std::vector<Case> cases = {
        {"prefix, then heavier search words, then search words, then anywhere in the name, then body words",
         "meet", {"~meeting", "~zz", "~standup", "~gomeet", "~body"}},
        {"exchanged neighbours", "meteing", {"~meeting"}},
        {"a letter missing", "meting", {"~meeting"}},
        {"a letter too many", "meeeting", {"~meeting"}},
        {"a wrong letter", "meetimg", {"~meeting"}},
        {"two edits find nothing", "mteeing", {}},
        {"a short prefix with one slip", "mew", {"~meeting"}},
        {"two letters never slip or read the body", "mw", {}},
        {"diacritics and case are folded", "MÉÉT", {"~meeting", "~zz", "~standup", "~gomeet", "~body"}},
        {"an empty text finds nothing", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(slashNames(SlashMenu::search(rows, c.text)), c.found) << c.name;
}

TEST(SlashMenuTest, EqualTiersFallBackToNameOrderAndTheSortIsStable) {
    // All three names start with "mee", so the tier cannot separate them. "~meetb" is given before
    // "~meeta", so their order in the result comes from the names.
    const std::vector<SlashEntry> rows = {templateRow("~meetb", {}, {}, 1), templateRow("~meeta", {}, {}, 1),
                                          templateRow("~meetc", {}, {}, 2)};
    EXPECT_EQ(slashNames(SlashMenu::search(rows, "mee")), (std::vector<std::string>{"~meetc", "~meeta", "~meetb"}));
}

TEST(SlashMenuTest, OneKeyChangesTheQueryOrEndsTheMenu) {
    struct Case {
        const char* name;
        std::string query;
        std::string key;
        // No value means the menu ends. An empty string is different: the menu stays open with
        // nothing typed after its slash, as when backspace removes the second slash.
        std::optional<std::string> next;
    };
    const std::string forty(40, 'a');
    // A slash or an equals sign is taken only as the first character, and then nothing may follow
    // it. The length limit is 40 characters for a command; a template's tilde is not counted, so 1
    // + 39 + 1 = 41 still stands and one more ends it.
    const std::vector<Case> cases = {
        {"backspace on an empty query ends it", "", "\b", std::nullopt},
        {"backspace drops the last character", "tr", "\b", "t"},
        {"backspace on the double slash gives the empty query", "/", "\b", ""},
        {"a second slash", "", "/", "/"},
        {"anything after the double slash ends it", "/", "a", std::nullopt},
        {"the calculation slash", "", "=", "="},
        {"anything after the calculation slash ends it", "=", "1", std::nullopt},
        {"a capital is appended lowered", "t", "A", "ta"},
        {"a hyphen", "t", "-", "t-"},
        {"an accented letter ends it", "t", "é", std::nullopt},
        {"a space ends it", "t", " ", std::nullopt},
        {"a full stop ends it", "t", ".", std::nullopt},
        {"a tilde ends it", "t", "~", std::nullopt},
        {"an empty key ends it", "t", "", std::nullopt},
        {"a slash after a word ends it", "t", "/", std::nullopt},
        {"the 40th character stands", std::string(39, 'a'), "a", forty},
        {"the 41st character of a command ends it", forty, "a", std::nullopt},
        {"a template query takes 41", "~" + std::string(39, 'a'), "a", "~" + forty},
        {"and ends at its 42nd", "~" + forty, "a", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SlashMenu::query(c.query, c.key), c.next) << c.name;
}

TEST(SlashMenuTest, AcceptingARowCompletesFillsInsertsClosesOrRuns) {
    // The same name with three usages: none, one in angle brackets, and one without them. Only the
    // bracketed one makes the finished command wait for text.
    SlashEntry sign = slashRow("sign");
    SlashEntry waits = slashRow("sign");
    waits.usage = "<text>";
    SlashEntry other = slashRow("sign");
    other.usage = "text";
    SlashEntry arrow = slashRow("ar");
    arrow.insert = "→";
    struct Case {
        const char* name;
        SlashEntry row;
        std::string typed;
        SlashMenu::Accept accept;
    };
    // The template row here carries nothing beyond name and title, so its leading tilde is what
    // turns completing into filling. "SIGN" counts as the finished name "sign", so case is
    // ignored.
    const std::vector<Case> cases = {
        {"a partly typed command completes", sign, "sig", SlashMenu::Accept::complete("sign")},
        {"a partly typed template fills", templateRow("~signature"), "~sig", SlashMenu::Accept::fill("~signature")},
        {"a command waiting for its text closes", waits, "sign", SlashMenu::Accept::close()},
        {"a finished command with another usage runs", other, "sign", SlashMenu::Accept::run()},
        {"a finished command without usage runs", sign, "SIGN", SlashMenu::Accept::run()},
        {"an insert text wins even when the name is typed", arrow, "ar", SlashMenu::Accept::insert("→")},
    };
    for (const auto& c : cases) EXPECT_EQ(SlashMenu::accept(c.row, c.typed), c.accept) << c.name;
}

TEST(SlashMenuTest, DistanceCountsExchangedNeighboursAsOneAndGivesUpOnLengths) {
    // Splits by byte, which is enough for the ASCII words below. The pieces are views into the
    // string literals, so they stay valid after the call.
    auto chars = [](std::string_view s) {
        std::vector<std::string_view> out;
        for (std::size_t i = 0; i < s.size(); ++i) out.push_back(s.substr(i, 1));
        return out;
    };
    EXPECT_EQ(SlashMenu::distance(chars("ab"), chars("ba")), 1);
    EXPECT_EQ(SlashMenu::distance(chars(""), chars("abc")), 3);
    EXPECT_EQ(SlashMenu::distance(chars("abcd"), chars("ab")), 2);
    EXPECT_EQ(SlashMenu::distance(chars("kitten"), chars("sitten")), 1);
    EXPECT_EQ(SlashMenu::distance(chars("abc"), chars("abc")), 0);
    // Exchanging to "ac" and then putting b between the two would take 2 edits; as an exchanged
    // pair may not be edited again, the answer is 3.
    EXPECT_EQ(SlashMenu::distance(chars("ca"), chars("abc")), 3) << "no edit inside an exchanged pair";
    // No first two bytes in common: no slip, whatever the rest.
    EXPECT_FALSE(SlashMenu::oneSlip("xyeting", "meeting"));
    // A single letter has no second byte to share, and is six letters short besides.
    EXPECT_FALSE(SlashMenu::oneSlip("m", "meeting"));
}

}  // namespace
}  // namespace moxel
