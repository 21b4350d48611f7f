// The field picker over the real schema: list order, ranking and prediction of typed names,
// what a field types now, its look options and the words of its tip.
#include <gtest/gtest.h>

#include "Templates/FieldPicker.h"
#include "templates/TemplateTestSupport.h"
#include "templateeditor/PickIds.h"

using namespace moxel;
using moxel::editortest::ids;

namespace {

// The lookup result is dereferenced without a check, so the name must be one the schema knows.
// Tests that need an unknown name such as "nosuch" build a Snippet::Field directly instead.
PickItem fieldItem(const std::string& name) { return PickItem::field(*TemplateFields::list().field(name)); }

// Contexts share one sample moment, so what a date field types here does not depend on when the
// tests run.
FieldContext context(SnippetValues values = {}) { return FieldContext{std::move(values), test::sampleMoment(), {}}; }

}  // namespace

TEST(FieldPicker, BlankKindsReadOnlyTheirOwnRawValues) {
    for (auto kind : allBlankKinds()) EXPECT_EQ(blankKindNamed(moxel::rawValue(kind)), kind);
    // Matching is exact: another case, an empty string, a trailing space or an added digit gives
    // no kind rather than the nearest one.
    for (const char* raw : {"Blank", "", "blank ", "field", "caret0"}) EXPECT_EQ(blankKindNamed(raw), std::nullopt) << raw;
    EXPECT_EQ(PickItem::blank(BlankKind::caret).id(), "blank.caret");
    EXPECT_EQ(fieldItem("me.first").id(), "me.first");
    // "date" names both a blank kind and a schema field, and the two must stay different items.
    EXPECT_NE(PickItem::blank(BlankKind::date), fieldItem("date"));
}

TEST(FieldPicker, ListsBlankKindsThenGroupsWithOwnDetailsAfterTheBuiltInOnes) {
    auto groups = FieldPicker::groups({"pronouns", "Not A Key", "zzz"});
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front().group.group, "me");
    std::vector<std::string> me;
    for (const auto& field : groups.front().fields) me.push_back(field.name);
    // Sizes are unsigned, so without this stop a shorter list would make size() - 2 wrap round and
    // index out of range.
    ASSERT_GE(me.size(), 2u);
    EXPECT_EQ(me[me.size() - 2], "me.pronouns");
    EXPECT_EQ(me.back(), "me.zzz");  // a key that makes no field is left out

    auto all = FieldPicker::all({});
    // Guards both begin() + 8 and all[8] below: eight blank kinds come first, so index 8 holds the
    // first schema field.
    ASSERT_GT(all.size(), 8u);
    EXPECT_EQ(ids({all.begin(), all.begin() + 8}),
              (std::vector<std::string>{"blank.blank", "blank.choice", "blank.date", "blank.number", "blank.paragraph",
                                        "blank.optional", "blank.words", "blank.caret"}));
    EXPECT_EQ(all[8].id(), "me.name");
    // An empty query filters nothing and reorders nothing.
    EXPECT_EQ(FieldPicker::matching("", {}), all);
}

TEST(FieldPicker, RanksByTitleStartThenLaterWordThenFieldName) {
    struct Case {
        PickItem item;
        std::string query;
        // Lower is better: 0 when the title starts with the query, 1 when a later word does, 2
        // when only the field name does, nothing for no match. For me.first, titled "Your first
        // name", "name" gives 1, "me.fi" gives 2, and "irst" gives nothing because it starts
        // inside a word.
        std::optional<int> rank;
    };
    const Case cases[] = {
        {PickItem::blank(BlankKind::optional), "OPTIONAL", 0},
        {PickItem::blank(BlankKind::optional), "words", 1},
        {PickItem::blank(BlankKind::words), "words", 0},
        {PickItem::blank(BlankKind::words), "for a ch", 1},  // a query may run over several words
        {fieldItem("me.name"), "name", 1},
        {fieldItem("me.first"), "name", 1},
        {fieldItem("me.first"), "me.fi", 2},
        {fieldItem("me.first"), "Me.fi", 2},
        {fieldItem("me.first"), "irst", std::nullopt},
        {PickItem::blank(BlankKind::date), "blank.d", std::nullopt},  // blank kinds never match by id
        {fieldItem("company.support-email"), "email", 1},
        {fieldItem("me.booking-link"), "link", 1},                  // hyphens split words
        {fieldItem("me.booking-link"), "booking link", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldPicker::rank(c.item, c.query), c.rank) << c.item.id() << " / " << c.query;

    auto byName = FieldPicker::matching("name", {});
    auto at = [&](const std::string& id) {
        // An item that isn't in the results gives the list's size, one past the last index.
        return std::find(byName.begin(), byName.end(), fieldItem(id)) - byName.begin();
    };
    // Both items rank 1 for "name", as in the table above, so only their place in the full list
    // can separate them.
    EXPECT_LT(at("me.name"), at("me.first"));  // equal ranks keep the list order
}

TEST(FieldPicker, FoldsCaseAccentsAndApostrophes) {
    // Builds a field with a title of the test's choosing. Its name, "me.made", starts with none of
    // the queries below, so each rank comes from the title alone.
    auto item = [](const std::string& title) {
        TemplateField field;
        field.name = "me.made";
        field.group = "me";
        field.label = title;
        return PickItem::field(field);
    };
    EXPECT_EQ(FieldPicker::rank(item("Caf\u00e9 name"), "cafe"), 0);
    // Straight and curly apostrophes are equal whichever side holds which; the next check swaps
    // them.
    EXPECT_EQ(FieldPicker::rank(item("Who's there"), "who\u2019s"), 0);
    EXPECT_EQ(FieldPicker::rank(item("Who\u2019s there"), "who's t"), 0);
    // The hyphen separates words but isn't folded into a space for the title start, so "e mail"
    // earns 1 and not 0. Nor is it dropped, so "email" finds nothing.
    EXPECT_EQ(FieldPicker::rank(item("E-mail address"), "e mail"), 1);
    EXPECT_EQ(FieldPicker::rank(item("E-mail address"), "email"), std::nullopt);
}

TEST(FieldPicker, GuessesTheRestOfATitleAsWritten) {
    auto first = fieldItem("me.first");
    ASSERT_EQ(first.title(), "Your first name");
    EXPECT_EQ(FieldPicker::guess(first, "Your f"), "irst name");
    // Case is ignored when comparing, but the remainder is cut from the title itself: six typed
    // characters leave "irst name".
    EXPECT_EQ(FieldPicker::guess(first, "your F"), "irst name");
    // A fully typed title leaves nothing to add, which is reported as no guess and not as an empty
    // string.
    EXPECT_EQ(FieldPicker::guess(first, "Your first name"), std::nullopt);
    // This query does match the item, at a later word, but a guess continues what was typed and so
    // needs the title's start.
    EXPECT_EQ(FieldPicker::guess(first, "first"), std::nullopt);
    EXPECT_EQ(FieldPicker::guess(first, ""), std::nullopt);
}

TEST(FieldPicker, OneLinePreviewsAndChipSizedTexts) {
    // Each line is trimmed and blank ones are skipped before joining, so the empty line leaves no
    // doubled comma and neither the carriage return nor the tab survives.
    EXPECT_EQ(FieldPicker::oneLine("  1 High St \n\nLeeds\r\n\tLS1 1AA ", 60), "1 High St, Leeds, LS1 1AA");
    // The ellipsis counts towards the limit: 61 letters become 59 plus the ellipsis, 60 in all,
    // while exactly 60 stay untouched.
    EXPECT_EQ(FieldPicker::oneLine(std::string(61, 'a'), 60), std::string(59, 'a') + "\u2026");
    EXPECT_EQ(FieldPicker::oneLine(std::string(60, 'a'), 60), std::string(60, 'a'));
    // Unlike oneLine, this joins lines with a space and no comma.
    EXPECT_EQ(FieldPicker::shortened("one\n\ntwo"), "one two");
    // The text has 24 characters but 25 bytes in UTF-8, and it must come back whole.
    EXPECT_EQ(FieldPicker::shortened("\u00e9" + std::string(23, 'x')), "\u00e9" + std::string(23, 'x'));
}

TEST(FieldPicker, SaysWhatAFieldTypesNow) {
    // The two-line address must come out on one line below, joined as oneLine does it.
    auto withValues = context({{"me.name", "Fern Oakes"}, {"me.address", "1 High St\nLeeds"}});
    struct Case {
        std::string name;
        FieldNow now;
    };
    const Case cases[] = {
        {"me.name", FieldNow::types("Fern Oakes")},
        {"me.address", FieldNow::types("1 High St, Leeds")},
        {"me.phone", FieldNow::notSet(true)},
        {"company.name", FieldNow::notSet(false)},
        {"clipboard", FieldNow::later("Nothing copied")},
        {"selection", FieldNow::later("What\u2019s selected then")},
        {"screen", FieldNow::later("The text around the field")},
        {"them.first", FieldNow::later("Moxel\u2019s guess")},
        {"nosuch", FieldNow::later("Typed as written")},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldPicker::now(Snippet::Field(c.name), withValues), c.now) << c.name;
    // No value is stored for the date, yet it types something at once. Only the kind is compared,
    // so the wording of the date isn't fixed here.
    EXPECT_EQ(FieldPicker::now(Snippet::Field("date"), withValues).kind, FieldNow::Kind::types);
}

// A field of the people written to is Moxel's guess only while guesses are offered; without
// them it has no value now, like any other field not filled yet.
TEST(FieldPicker, APersonWrittenToIsMoxelsGuessOnlyWhileGuessesAreOffered) {
    struct Case {
        bool guesses;
        FieldNow now;
    };
    for (const Case& c : {Case{true, FieldNow::later("Moxel\u2019s guess")}, Case{false, FieldNow::later("Nothing yet")}}) {
        auto ctx = context();
        ctx.guesses = c.guesses;
        for (const char* name : {"them.first", "them.company"}) {
            EXPECT_EQ(FieldPicker::now(Snippet::Field(name), ctx), c.now) << name << " " << c.guesses;
            // A tip is the state now, a full stop, then the source on a second line. Turning
            // guesses off changes the first line only.
            EXPECT_EQ(FieldPicker::tip(Snippet::Field(name), ctx),
                      c.now.text + ".\nMoxel\u2019s guess, from the conversation on screen.") << name;
        }
    }
    EXPECT_TRUE(FieldContext{}.guesses) << "offered unless a context says otherwise";
}

TEST(FieldPicker, AConcealedOrEmptyClipboardReadsAsNothingCopied) {
    struct Case {
        std::optional<std::string> text;
        bool concealed;
        FieldNow now;
    };
    const Case cases[] = {
        {std::string("order 42"), false, FieldNow::types("order 42")},
        {std::string("hunter2"), true, FieldNow::later("Nothing copied")},
        {std::string(""), false, FieldNow::later("Nothing copied")},
        {std::nullopt, false, FieldNow::later("Nothing copied")},
    };
    for (const auto& c : cases) {
        // Starting with an earlier value shows that setClipboard replaces it: if a concealed,
        // empty or absent text merely left it alone, the field would read as typing "earlier".
        auto ctx = context({{"clipboard", "earlier"}});
        ctx.setClipboard(c.text, c.concealed);
        EXPECT_EQ(FieldPicker::now(Snippet::Field("clipboard"), ctx), c.now) << c.text.value_or("(none)");
        // Concealed text must not reach the tip either, since the tip is built from more than the
        // state compared above.
        EXPECT_EQ(FieldPicker::tip(Snippet::Field("clipboard"), ctx).find("hunter2"), std::string::npos);
    }
}

TEST(FieldPicker, LooksOptionsOfADateEndWithCheckUnlessItChecks) {
    const auto& schema = TemplateFields::list();
    const auto* date = schema.listed("date");
    ASSERT_NE(date, nullptr);
    auto rows = FieldPicker::options(Snippet::Field("date"), context());
    // One row for each schema option, in schema order, plus the closing "check" row. For a field
    // with five options that makes six rows.
    ASSERT_EQ(rows.size(), date->options.size() + 1);
    for (std::size_t i = 0; i < date->options.size(); ++i) EXPECT_EQ(rows[i].option, date->options[i].option);
    auto tomorrow = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.option == "tomorrow"; });
    ASSERT_NE(tomorrow, rows.end());
    EXPECT_EQ(tomorrow->label, "tomorrow");
    EXPECT_EQ(tomorrow->now.kind, FieldNow::Kind::types);
    EXPECT_EQ(rows.back(), (FieldPicker::Option{"check", "Check it first", FieldNow::later("The card shows it first")}));

    // The capital letter is deliberate: options compare without case, so "Check" already counts as
    // checking and the extra row is left out.
    auto checking = FieldPicker::options(Snippet::Field("date", {"Check"}), context());
    EXPECT_EQ(checking.size(), date->options.size());
    // An unknown field gets no rows at all, not even "check".
    EXPECT_TRUE(FieldPicker::options(Snippet::Field("nosuch"), context()).empty());
}

TEST(FieldPicker, WordsHintsSourcesAndTips) {
    EXPECT_EQ(FieldPicker::fallbackHint("them.first"), "words if Moxel can\u2019t tell");
    EXPECT_EQ(FieldPicker::fallbackHint("clipboard"), "words if there\u2019s nothing");
    EXPECT_EQ(FieldPicker::fallbackHint("me.name"), "words if it isn\u2019t set");
    // An unknown name shares the hint of a field that isn't set, although its source line differs.
    EXPECT_EQ(FieldPicker::fallbackHint("nosuch"), "words if it isn\u2019t set");
    EXPECT_EQ(FieldPicker::source("nosuch"), "Not a field Moxel knows");
    EXPECT_EQ(FieldPicker::source("clipboard"), "From what you\u2019ve copied");
    EXPECT_EQ(FieldPicker::source("screen"), "From the text around the field");

    struct Case {
        Snippet::Field field;
        std::string tip;
    };
    // For an unset field the tip says what is typed instead: an empty fallback types nothing, a
    // two-line one is shown on one line, and a list of choices offers its first, "call". Text that
    // is only known later is shown without quotation marks.
    const Case cases[] = {
        {Snippet::Field("me.name"), "Types \u201cFern\u201d now.\nFrom Your details."},
        {Snippet::Field("me.phone", {}, std::nullopt, std::string("")), "Not set, so it types nothing.\nFrom Your details."},
        {Snippet::Field("me.phone", {}, std::nullopt, std::string("no\nphone")),
         "Not set, so it types \u201cno, phone\u201d.\nFrom Your details."},
        {Snippet::Field("me.phone", {}, std::vector<std::string>{"call", "mail"}),
         "Not set, so it types \u201ccall\u201d.\nFrom Your details."},
        {Snippet::Field("selection"), "What\u2019s selected then.\nFrom what\u2019s selected when you use it."},
    };
    // Only me.name has a value in this context, which is what makes the me.phone cases unset.
    for (const auto& c : cases) EXPECT_EQ(FieldPicker::tip(c.field, context({{"me.name", "Fern"}})), c.tip) << c.field.source();
    // With several choices the chip's aside shows the first one only.
    EXPECT_EQ(FieldPicker::chip(Snippet::Field("me.name", {}, std::vector<std::string>{"Sir", "Madam"})).aside, "or Sir");
}
