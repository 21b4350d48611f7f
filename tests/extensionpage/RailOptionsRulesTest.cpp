// The rules behind an extension's Options block: which command the live line runs, which
// settings name slash commands, the order rows come in (and which a condition hides), the
// number field's range, the choice chips' toggling and own entries, the list's rows, and the
// code editor's JavaScript colouring.
#include <gtest/gtest.h>

#include <QString>

#include "ExtensionPage/CodeColouring.h"
#include "ExtensionPage/ExtensionOptions.h"
#include "ExtensionPage/RailOptions.h"

namespace moxel {
namespace {

using Setting = ExtensionPackage::Setting;
using Command = ExtensionPackage::Command;
using Strings = std::vector<std::string>;

Setting setting(std::string id, Setting::Kind type, SettingValue value = {}) {
    Setting s;
    s.id = id;
    s.title = "T " + id;
    s.type = type;
    s.value = std::move(value);
    return s;
}

// An absent examples list and an empty one stay apart here, as the rules are tested with both.
// With written set, the command also carries one ready input and output pair, which keeps it from
// being the live command.
Command ruleCommand(std::string name, std::optional<std::string> nameFrom, std::optional<Strings> examples,
                bool written = false) {
    Command c;
    c.name = name;
    c.title = "Title of " + name;
    c.nameFrom = std::move(nameFrom);
    c.examples = std::move(examples);
    if (written) c.written = std::vector<ExtensionPackage::Compose::Example>{{"in", "out"}};
    return c;
}

// Flattens the rows into one string so that order, kind and content are compared at once. A name
// row prints as name:names->stamp, with the fallback after the arrow, and a heading as
// [/stamp|Title of stamp]. A row kind without a case here would add nothing but a space.
std::string describeRows(const std::vector<RailOptions::Row>& rows) {
    std::string out;
    for (const auto& row : rows) {
        if (!out.empty()) out += " ";
        switch (row.kind) {
        case RailOptions::Row::Kind::setting: out += row.id; break;
        case RailOptions::Row::Kind::name: out += "name:" + row.id + "->" + row.fallback; break;
        case RailOptions::Row::Kind::heading: out += "[" + row.heading + "|" + row.title + "]"; break;
        }
    }
    return out;
}

TEST(RailOptionsRules, TheLiveCommandItsExampleAndTheTriggers) {
    ExtensionPackage package;
    package.commands = std::vector<Command>{
        ruleCommand("fixed", std::nullopt, Strings{"a"}),            // no changeable name
        ruleCommand("told", "told", Strings{"a"}, true),              // written examples
        ruleCommand("bare", "bare", std::nullopt),                    // no examples
        ruleCommand("empty", "emptyNames", Strings{}),                // an empty list
        ruleCommand("date", "dateNames", Strings{"", "tomorrow"}),
        ruleCommand("again", "dateNames", Strings{"x"}),
    };
    package.compose = ExtensionPackage::Compose{"Write it", "composeNames", {}, {}, {}};
    package.settings = std::vector<Setting>{setting("composeNames", Setting::Kind::text), setting("plain", Setting::Kind::text),
                                            setting("dateNames", Setting::Kind::text), setting("bare", Setting::Kind::text)};
    // The first four commands fail for the reasons beside them, so the search ends at date. The
    // command again would qualify too, but comes later.
    const auto found = RailOptions::command(package);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "date");
    ExtensionPackage none;
    EXPECT_FALSE(RailOptions::command(none)) << "no commands at all";

    // An absent list and an empty one both give no example. Otherwise the first example with text
    // is taken, b in the fourth row, and a list without one still gives its first entry.
    const std::vector<std::pair<std::optional<Strings>, std::optional<std::string>>> examples{
        {std::nullopt, std::nullopt},
        {Strings{}, std::nullopt},
        {Strings{"", ""}, ""},
        {Strings{"", "b", "c"}, "b"},
        {Strings{"a", "b"}, "a"},
    };
    // An absent list has no size to print, so 99 stands for it in the failure message.
    for (const auto& [list, expected] : examples)
        EXPECT_EQ(RailOptions::lineExample(ruleCommand("c", "n", list)), expected) << (list ? list->size() : 99);

    // In settings' order; the first command naming a setting wins; compose when no command does.
    const std::vector<RailOptions::Trigger> triggers{{"composeNames", "/"}, {"dateNames", "date"}, {"bare", "bare"}};
    // bare is listed although it has no examples and cannot be the live command: a trigger needs
    // just the setting. told and emptyNames are not among this package's settings and so give no
    // trigger.
    EXPECT_EQ(RailOptions::triggers(package), triggers);
}

TEST(RailOptionsRules, RowsComeUngroupedThenNamesThenGroupsAndConditionsHideThem) {
    ExtensionPackage package;
    package.commands = std::vector<Command>{ruleCommand("stamp", "names", Strings{"x"})};
    auto names = setting("names", Setting::Kind::text, SettingValue::text("stamp"));
    names.group = "/stamp";  // a trigger never shows as an ordinary row, grouped or not
    auto style = setting("style", Setting::Kind::choice, SettingValue::text("long"));
    style.options = Strings{"long", "short"};
    auto shortOnly = setting("shortOnly", Setting::Kind::text);
    shortOnly.when = Setting::Condition{"style", "short"};
    // loud holds a true flag, yet this row is absent from the layouts below: a flag does not match
    // the condition's text "true".
    auto byToggle = setting("byToggle", Setting::Kind::text);
    byToggle.when = Setting::Condition{"loud", "true"};
    // The condition refers to an id that the package does not have, which hides the row rather
    // than showing it.
    auto byMissing = setting("byMissing", Setting::Kind::text);
    byMissing.when = Setting::Condition{"nowhere", ""};
    auto suffix = setting("suffix", Setting::Kind::text);
    suffix.group = "/stamp";
    // No command is called unknown, so this group's heading comes out with an empty title, and its
    // row is still laid out.
    auto other = setting("other", Setting::Kind::toggle, SettingValue::flag(false));
    other.group = "/unknown";
    // The one setting in its group is a trigger and moves up among the names. The heading for
    // /lonely stays, with no row under it.
    auto onlyTrigger = setting("onlyTrigger", Setting::Kind::text);
    onlyTrigger.group = "/lonely";
    package.commands->push_back(ruleCommand("lonely", "onlyTrigger", Strings{"y"}));
    package.settings = std::vector<Setting>{names, style, suffix, shortOnly, other, byToggle, byMissing,
                                            setting("loud", Setting::Kind::toggle, SettingValue::flag(true)), onlyTrigger};

    ExtensionPackage::Values values{{"style", SettingValue::text("long")}, {"loud", SettingValue::flag(true)},
                                    {"names", SettingValue::text("stamp")}};
    // style and loud are the ungrouped rows left once the conditions are applied. loud is declared
    // after suffix and other but still precedes them, because groups come last, in the order the
    // settings first mention them.
    EXPECT_EQ(describeRows(RailOptions::layout(package, values)),
              "style loud name:names->stamp name:onlyTrigger->lonely [/stamp|Title of stamp] suffix [/unknown|] other "
              "[/lonely|Title of lonely]");
    values["style"] = SettingValue::text("short");
    EXPECT_EQ(describeRows(RailOptions::layout(package, values)),
              "style shortOnly loud name:names->stamp name:onlyTrigger->lonely [/stamp|Title of stamp] suffix [/unknown|] "
              "other [/lonely|Title of lonely]");
    values["style"] = SettingValue::text("Short");
    EXPECT_EQ(describeRows(RailOptions::layout(package, values)).find("shortOnly"), std::string::npos) << "case counts";
}

// Which choice options show their choices as previewed tiles: small ones (1 to 7 choices) that
// show now, only while the extension is on, stays off the network and has a runnable command.
TEST(RailOptionsRules, SmallChoiceOptionsAreTiledOnlyWhileTheyCanBePreviewed) {
    const auto choice = [](std::string id, std::optional<Strings> options) {
        auto s = setting(id, Setting::Kind::choice, SettingValue::text("a"));
        s.options = std::move(options);
        return s;
    };
    // Its number of choices fits, so the value of mode alone decides whether it is tiled.
    auto hidden = choice("hidden", Strings{"a", "b"});
    hidden.when = Setting::Condition{"mode", "on"};
    ExtensionPackage base;
    base.commands = std::vector<Command>{ruleCommand("go", "names", Strings{"x"})};
    // One and seven choices are the two ends of the accepted range; eight, an empty list and an
    // absent list lie outside it. chips is of the kind that holds several choices at once, and is
    // not tiled although its value is set.
    base.settings = std::vector<Setting>{choice("one", Strings{"a"}),
                                         choice("seven", Strings{"a", "b", "c", "d", "e", "f", "g"}),
                                         choice("eight", Strings{"a", "b", "c", "d", "e", "f", "g", "h"}),
                                         choice("none", Strings{}),
                                         choice("absent", std::nullopt),
                                         setting("chips", Setting::Kind::choices, SettingValue::choices({"a"})),
                                         hidden,
                                         setting("mode", Setting::Kind::text, SettingValue::text("off"))};
    struct Case {
        const char* name;
        std::function<void(ExtensionPackage&, ExtensionPackage::Values&, bool&)> change;
        std::string tiled;
    };
    const std::vector<Case> cases{
        {"on, off the network", [](auto&, auto&, bool&) {}, "one seven"},
        {"a condition that holds shows its option", [](auto&, auto& values, bool&) { values["mode"] = SettingValue::text("on"); },
         "one seven hidden"},
        {"turned off", [](auto&, auto&, bool& live) { live = false; }, ""},
        {"uses the network", [](auto& package, auto&, bool&) { package.network = true; }, ""},
        {"network said false", [](auto& package, auto&, bool&) { package.network = false; }, "one seven"},
        {"no runnable command", [](auto& package, auto&, bool&) { package.commands = std::vector<Command>{ruleCommand("go", "names", Strings{})}; }, ""},
        {"only written examples", [](auto& package, auto&, bool&) { package.commands = std::vector<Command>{ruleCommand("go", "names", Strings{"x"}, true)}; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case changes its own copy, so a network switch or a replaced command does not carry
        // over into the next one.
        ExtensionPackage package = base;
        ExtensionPackage::Values values{{"mode", SettingValue::text("off")}};
        bool live = true;
        c.change(package, values, live);
        std::string ids;
        for (const auto& tiled : RailOptions::previewable(package, values, live)) ids += (ids.empty() ? "" : " ") + tiled.id;
        EXPECT_EQ(ids, c.tiled);
    }
}

TEST(RailOptionsRules, NumbersStayInRangeAndTypedTextMustBeAWholeNumber) {
    // Reading a number and limiting it are separate steps: 250000 and -5 are read as they stand,
    // and clamped then brings such values to 100000 and 0. Blanks around the digits are accepted,
    // but a thousands comma or a decimal point makes the text no number at all.
    const std::vector<std::pair<QString, std::optional<int64_t>>> typed{
        {"12", 12}, {" 7 ", 7}, {"-5", -5}, {"250000", 250000}, {"abc", std::nullopt}, {"", std::nullopt}, {"1.5", std::nullopt},
        {"12,000", std::nullopt},
    };
    for (const auto& [text, expected] : typed) EXPECT_EQ(RailOptions::typedNumber(text), expected) << text.toStdString();
    const std::vector<std::pair<int64_t, int64_t>> clamps{{-5, 0}, {0, 0}, {12, 12}, {100000, 100000}, {250000, 100000}};
    for (const auto& [in, out] : clamps) EXPECT_EQ(RailOptions::clamped(in), out) << in;
}

TEST(RailOptionsRules, ChipsToggleInChipOrderAndTakeTheUsersOwnEntries) {
    const Strings options{"A", "B", "C"};
    struct Case {
        Strings chosen;
        std::string chip;
        std::optional<Strings> expected;
    };
    // No result means the toggle is refused, so turning off the single choice does not leave an
    // empty list. An empty list is still accepted as a start, as in the first row.
    const std::vector<Case> toggles{
        {{}, "B", Strings{"B"}},
        {{"B"}, "A", Strings{"A", "B"}},
        {{"B"}, "B", std::nullopt},            // the last one stays on
        {{"A", "B"}, "A", Strings{"B"}},
        {{"x", "C", "A"}, "B", Strings{"A", "B", "C", "x"}},  // chip order, own choices after
        {{"A", "z"}, "z", Strings{"A"}},       // an own choice turned off leaves the grid
    };
    for (const auto& c : toggles) EXPECT_EQ(RailOptions::toggled(options, c.chosen, c.chip), c.expected) << c.chip;
    EXPECT_EQ(RailOptions::chips(options, {"z", "B"}), (Strings{"A", "B", "C", "z"}));

    struct Entry {
        Strings chosen;
        std::string entry;
        std::optional<Strings> expected;
    };
    // Entries are split at commas and trimmed: the first row gives x, y, a blank and x again, of
    // which the blank and the repeat are dropped. When nothing new is left there is no result.
    // Trimming covers the tab and the no-break space, while the space inside "two words" stays.
    const std::vector<Entry> entries{
        {{"A"}, " x ,y,, x\t", Strings{"A", "x", "y"}},
        {{"A"}, " , ,", std::nullopt},
        {{"A", "x"}, "x,A", std::nullopt},
        {{"A"}, "C", Strings{"A", "C"}},  // a declared option simply gets chosen
        {{"A"}, "a", Strings{"A", "a"}},  // case-sensitive
        {{}, "two words,\u00A0nbsp\u00A0", Strings{"two words", "nbsp"}},
    };
    for (const auto& e : entries) EXPECT_EQ(RailOptions::added(e.chosen, e.entry), e.expected) << e.entry;
}

// The chips' columns widen for a text longer than 24 characters as a reader counts them: an
// accented letter written with its combining mark, or an emoji made of several code points, is one.
TEST(RailOptionsRules, ChipColumnsWidenPastTwentyFourCharacters) {
    const auto times = [](const std::string& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    // The counts tell ways of counting apart: 20 accented letters are 40 code points and 13 toned
    // emoji are 26, both above 24, yet neither widens the columns. The rows with km show that one
    // long chip is enough to widen them.
    const struct {
        Strings chips;
        bool wide;
        const char* what;
    } cases[] = {
        {{}, false, "no chips"},
        {{"km", times("a", 24)}, false, "24 letters"},
        {{"km", times("a", 25)}, true, "25 letters"},
        {{times("e\u0301", 20)}, false, "20 accented letters, each with its combining mark"},
        {{times("\U0001F44D\U0001F3FD", 13)}, false, "13 emoji with a skin tone"},
        {{times("e\u0301", 25)}, true, "25 accented letters"},
    };
    for (const auto& c : cases) EXPECT_EQ(RailOptions::wideChips(c.chips), c.wide) << c.what;
}

TEST(RailOptionsRules, ListRowsAreAddedAtTheEndRemovedByPlaceAndEditedCellByCell) {
    using Column = Setting::Column;
    const std::vector<Column> one{{"name", "Name", {}, {}, {}}};
    const std::vector<Column> two{{"from", "From", {}, {}, {}}, {"to", "To", true, {}, {}}};
    EXPECT_EQ(RailOptions::rowNoun(one), "name");
    EXPECT_EQ(RailOptions::rowNoun(two), "row");
    EXPECT_EQ(RailOptions::rowNoun({}), "row");

    // The second row lacks the column to and has a cell, extra, that is no column. Editing it must
    // add the missing cell and keep the unknown one.
    SettingValue::Rows rows{{{"from", "a"}, {"to", "1"}}, {{"from", "b"}, {"extra", "kept"}}, {{"from", "c"}}};
    // The helpers return a changed list and leave rows as it was, so the later checks start from
    // the same three rows. The new row gets a blank cell for both columns.
    auto added = RailOptions::withRow(rows, two);
    ASSERT_EQ(added.size(), 4u);
    EXPECT_EQ(added.back(), (SettingValue::Row{{"from", ""}, {"to", ""}}));
    EXPECT_EQ(RailOptions::withoutRow(rows, 0), (SettingValue::Rows{rows[1], rows[2]}));
    // Place 7 is past the end of three rows, and the list comes back unchanged.
    EXPECT_EQ(RailOptions::withoutRow(rows, 7), rows);
    auto edited = RailOptions::withCell(rows, 1, "to", "2");
    EXPECT_EQ(edited[1], (SettingValue::Row{{"from", "b"}, {"extra", "kept"}, {"to", "2"}}));
    EXPECT_EQ(edited[0], rows[0]);
    EXPECT_EQ(edited[2], rows[2]);

    // Starts one row below the limit of 100, so the first call reaches it and the second has no
    // room left.
    SettingValue::Rows many(99);
    many = RailOptions::withRow(many, one);
    EXPECT_EQ(many.size(), 100u) << "99 rows take one more";
    EXPECT_EQ(RailOptions::withRow(many, one).size(), 100u) << "100 rows take none";
}

TEST(RailOptionsRules, CodeIsColouredByFivePatternsTheLaterWinning) {
    // One letter per character: n number, k keyword, c the script names, s string, / comment, . none.
    const auto marks = [](const QString& text) {
        // ruleAt gives one rule number per character, negative for no colour. The number indexes
        // the letters "nkcs/", so their order has to match the order of the patterns.
        std::string out;
        for (int rule : CodeColouring::ruleAt(text)) out += rule < 0 ? '.' : "nkcs/"[rule];
        return out;
    };
    // In 'a // b' c the comment, the fifth rule, takes over from the string, the fourth, at the
    // slashes. Words count whole, so format, index, newer, x1 and ctxs stay plain. An unclosed
    // block comment colours nothing, and a double-quoted string must close on its line, while
    // backtick strings and block comments may span lines.
    const std::vector<std::pair<QString, std::string>> cases{
        {"let x = 3.14;", "kkk.....nnnn."},
        {"format index newer", ".................."},
        {"x1 1.", "...n."},
        {"\"for\" for", "sssss.kkk"},
        {"ctx.selection moxel.run ctxs", "ccc...........ccccc........."},
        {"'a // b' c", "sss///////"},
        {"/* open", "......."},
        {"/* a\nb */ 1", "/////////.n"},
        {"\"open\nx\"", "........"},
        {"`a\nb`", "sssss"},
        {"// 1 if\nreturn", "///////.kkkkkk"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(marks(text), expected) << text.toStdString();
}

// A help line's links are drawn in the view's own colour: the styled text fixes none on them.
TEST(RailOptionsRules, HelpLinksCarryNoFixedColour) {
    for (const QString help : {"See [the guide](https://example.org/guide).", "**[Bold](https://example.org)** words"}) {
        const QString html = ExtensionOptions::linked(help);
        const qsizetype open = html.indexOf("<a ");
        // Without a link the text cut out below would mean nothing and the colour check could
        // still pass, so a missing anchor ends the test.
        ASSERT_GE(open, 0) << html.toStdString();
        // Runs from the opening tag up to the closing one, so a colour on the tag and one on a
        // span inside it are both caught.
        const QString anchor = html.mid(open, html.indexOf("</a>", open) - open);
        EXPECT_FALSE(anchor.contains("color:")) << anchor.toStdString();
    }
}

}  // namespace
}  // namespace moxel
