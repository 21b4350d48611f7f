// The status panel's template finder: one row per trigger in pack order, most used first; the
// search ranks by how the query meets the trigger and the label and narrows a longer query to
// the rows of the shorter one; the guess, the suggested trigger and the preview line.
#include <gtest/gtest.h>

#include "Panel/PanelTemplates.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

using test::makePack;
using test::makeTemplate;

Template titled(std::string trigger, std::string title, std::string text = "x") {
    Template t = makeTemplate(std::move(trigger), std::move(text), {});
    t.title = std::move(title);
    return t;
}

std::vector<std::string> triggers(const std::vector<PanelTemplates::Row>& rows) {
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.trigger);
    return out;
}

TEST(PanelTemplates, OneRowPerTriggerFirstPackWinsMostUsedFirst) {
    auto mine = TemplatePack::mine({titled("sig", "Sign-off"), titled("addr", "Address")}, std::nullopt);
    auto team = makePack("team.acme", "Acme", {titled("sig", "Team sign-off"), titled("hours", "Hours")});
    auto library = makePack("lib.kind", "Kind", {titled("thanks", "Thanks")});
    std::map<std::string, TemplateUsage> usage;
    usage[library.templates[0].id].count = 4;
    usage[mine.templates[1].id].count = 4;
    PanelTemplates index({{library, TemplateSource::library}, {team, TemplateSource::team}, {mine, TemplateSource::mine}},
                         usage, false, std::string("Acme"));
    // Mine before team before library; equal use counts keep that order.
    EXPECT_EQ(triggers(index.all()), (std::vector<std::string>{"addr", "thanks", "sig", "hours"}));
    EXPECT_EQ(index.all()[2].title, "Sign-off");
    EXPECT_FALSE(index.all()[2].scope);
    EXPECT_EQ(index.all()[3].scope, "Acme");

    // A company that lets team packs win clashes.
    PanelTemplates teamFirst({{mine, TemplateSource::mine}, {team, TemplateSource::team}}, {}, true, std::nullopt);
    EXPECT_EQ(teamFirst.all()[0].title, "Team sign-off");
}

TEST(PanelTemplates, SearchRanksAndNarrows) {
    auto mine = TemplatePack::mine({titled("hello", "Greeting"), titled("sign", "Sign-off"),
                                    titled("thx", "Big signature", "signature in the text"),
                                    titled("design", "Layout"), titled("body", "Only in text", "sig sig sig")},
                                   std::nullopt);
    std::map<std::string, TemplateUsage> usage;
    usage[mine.templates[2].id].count = 9;
    PanelTemplates index({{mine, TemplateSource::mine}}, usage, false, std::nullopt);

    // Trigger prefix (3) above a word of the label (2) above anywhere (1), whatever the uses;
    // the text is not searched.
    EXPECT_EQ(triggers(index.found("sig")), (std::vector<std::string>{"sign", "thx", "design"}));
    EXPECT_EQ(index.lastScanned(), 5u);
    // A longer query scans only what the shorter one matched; a shorter one scans all again.
    EXPECT_EQ(triggers(index.found("sign")), (std::vector<std::string>{"sign", "thx", "design"}));
    EXPECT_EQ(index.lastScanned(), 3u);
    EXPECT_EQ(triggers(index.found("si")), (std::vector<std::string>{"sign", "thx", "design"}));
    EXPECT_EQ(index.lastScanned(), 5u);
    // The prefix, a slash and spaces do not count; case and diacritics fold.
    EXPECT_EQ(triggers(index.found(";  SÍG")), triggers(index.found("sig")));
    // An empty query lists everything in base order; the panel shows five at most.
    EXPECT_EQ(index.found(" ; ").size(), 5u);
    EXPECT_EQ(index.found("")[0].trigger, "thx");
    EXPECT_EQ(index.shown("").size(), 5u);
    EXPECT_TRUE(index.found("zzz").empty());
}

TEST(PanelTemplates, ShowsAtMostFiveRows) {
    std::vector<Template> many;
    for (int i = 0; i < 7; ++i) many.push_back(makeTemplate("t" + std::to_string(i), "x"));
    PanelTemplates index({{TemplatePack::mine(many, std::nullopt), TemplateSource::mine}}, {}, false, std::nullopt);
    EXPECT_EQ(index.found("t").size(), 7u);
    EXPECT_EQ(index.shown("t").size(), 5u);
}

TEST(PanelTemplates, GuessesTheRestOfATriggerOrLabel) {
    auto mine = TemplatePack::mine({titled("signature", "Sign-off"), makeTemplate("x1", "Morning team\nhi")},
                                   std::nullopt);
    PanelTemplates index({{mine, TemplateSource::mine}}, {}, false, std::nullopt);
    struct Case {
        const char* typed;
        std::optional<std::string> guess;
    } cases[] = {
        {"si", "gnature \xC2\xB7 Sign-off"},
        {"S\xC3\xAD", "gnature \xC2\xB7 Sign-off"},  // case and diacritics ignored
        {"signature", std::nullopt},                   // the trigger must be longer
        {"signature \xC2\xB7 Sign-off", std::nullopt},   // a guess already taken
        {"morn", "ing team"},                          // the label when no trigger begins so
        {"", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(index.guess(c.typed), c.guess) << c.typed;
    // A taken guess searches by the trigger only.
    EXPECT_EQ(triggers(index.found("signature \xC2\xB7 Sign-off")), std::vector<std::string>{"signature"});
}

TEST(PanelTemplates, SuggestedTriggersAndPreviews) {
    EXPECT_EQ(PanelTemplates::shortcut("Thank you, team!"), "thank-you-team");
    EXPECT_EQ(PanelTemplates::shortcut("???"), std::nullopt);
    EXPECT_EQ(PanelTemplates::shortcut(";Caf\xC3\xA9 au lait"), "caf\xC3\xA9-au-lait");
    EXPECT_EQ(PanelTemplates::shortcut(std::string(60, 'a'))->size(), 40u);

    // Each line break one space; a blank as a chip of its words or its number.
    EXPECT_EQ(PanelTemplates::previewLine("Hi ${1:name},\n\nThanks"), "Hi \xE2\x80\x89name\xE2\x80\x89,  Thanks");
    EXPECT_EQ(PanelTemplates::previewLine("Dear $1"), "Dear \xE2\x80\x89" "blank 1\xE2\x80\x89");
    EXPECT_EQ(PanelTemplates::previewLine(""), "");
}

// A named field previews as the words a reader understands, a day told in words as that day, a
// section's mark as its condition; the end of a section adds nothing. Each is a chip of its own.
TEST(PanelTemplates, PreviewsFieldsAndMarksInWords) {
    const std::string thin = "\xE2\x80\x89";
    struct Case {
        const char* text;
        std::string line;
    } cases[] = {
        {"From ${clipboard}", "From " + thin + "what you copied" + thin},
        {"Due ${date|+30d}.", "Due " + thin + "30 days from today" + thin + "."},
        {"${2=formal: Dear sir}, hi", thin + "If formal" + thin + " Dear sir, hi"},
    };
    for (const auto& c : cases) EXPECT_EQ(PanelTemplates::previewLine(c.text), c.line) << c.text;
    const auto pieces = PanelTemplates::previewPieces("Hi ${1:name}, from ${clipboard}");
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1], (PanelTemplates::PreviewPiece{"name", true}));
    EXPECT_EQ(pieces[2], (PanelTemplates::PreviewPiece{", from ", false}));
    EXPECT_EQ(pieces[3], (PanelTemplates::PreviewPiece{"what you copied", true}));
}

}  // namespace
}  // namespace moxel
