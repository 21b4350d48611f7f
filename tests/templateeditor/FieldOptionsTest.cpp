// The rules over a named field's option words against the real schema: which words each
// setting owns, where a new word goes, which words of no class stay, and renaming a field.
#include <gtest/gtest.h>

#include "TemplateEditing/FieldOptions.h"

using namespace moxel;
namespace FO = FieldOptions;
using Options = FO::Options;

namespace {

// The name must be one the real schema has, since the lookup's result is dereferenced without a
// check.
TemplateField schema(const std::string& name) { return *TemplateFields::list().field(name); }

}  // namespace

// Each reader looks only at words of its own class and takes the last of them, whatever stands
// between. Of "first", "upper" and "initials" the form is "initials", because "upper" belongs to
// the letters.
TEST(FieldOptions, ReadersTakeTheLastWordOfTheirClass) {
    auto name = schema("me.name");
    EXPECT_EQ(FO::form({"First"}, name), "first");
    // "full" stands for having no form, so it reads as nullopt, and the loop below checks that it
    // is not offered among the forms either.
    EXPECT_EQ(FO::form({"full"}, name), std::nullopt);
    EXPECT_EQ(FO::form({"first", "upper", "initials"}, name), "initials");
    // A quoted pattern counts as a look just as "short" does, so here the later pattern wins.
    EXPECT_EQ(FO::look({"short", "\"d MMM\""}), "\"d MMM\"");
    EXPECT_EQ(FO::look({"tomorrow", "check"}), std::nullopt);
    EXPECT_EQ(FO::when({"long", "check"}), std::nullopt);
    EXPECT_EQ(FO::when({"tomorrow", "+1m"}), "+1m");
    EXPECT_TRUE(FO::forms(schema("date")).empty());
    for (const auto& option : FO::forms(name)) EXPECT_TRUE(option.option != "full" && option.option != "upper") << option.option;
}

// A writer removes the words of its class and then puts the new one in a fixed place: forms, days
// and times at the front, letters, looks and "check" at the end.
TEST(FieldOptions, WritersReplaceOnlyTheirOwnWordsInTheirOwnPlace) {
    auto name = schema("me.name");
    auto date = schema("date");
    struct Case {
        const char* what;
        Options got, want;
    };
    // The time row shows the most at once: "  +2 hours " is trimmed and goes first, "+30 minutes"
    // is replaced, "check" and the pattern stay, and "zz" is dropped. Setting a form, by contrast,
    // keeps "zz".
    const Case cases[] = {
        {"no form drops full", FO::settingForm(std::nullopt, {"full", "upper"}, name), {"upper"}},
        {"a form goes first, others stay as written", FO::settingForm("last", {"initials", "Upper", "zz"}, name), {"last", "Upper", "zz"}},
        {"a date has no forms", FO::settingForm("first", {"long"}, date), {"first", "long"}},
        {"no letters", FO::settingLetters(std::nullopt, {"upper", "LOWER", "first"}), {"first"}},
        {"letters go last", FO::settingLetters("lower", {"upper"}), {"lower"}},
        {"a look goes last", FO::settingLook("iso", {"\"d MMM\"", "tomorrow"}), {"tomorrow", "iso"}},
        {"a day goes first", FO::settingWhen("tomorrow", {"long"}), {"tomorrow", "long"}},
        {"a time replaces the old and drops no-class words",
         FO::settingWhen("  +2 hours ", {"check", "+30 minutes", "\"HH:mm\"", "zz"}), {"+2 hours", "check", "\"HH:mm\""}},
        {"a blank time", FO::settingWhen("   ", {"check", "+30 minutes", "\"HH:mm\"", "zz"}), {"check", "\"HH:mm\""}},
        {"one check, last", FO::settingCheck(true, {"Check", "first", "check"}), {"first", "check"}},
        {"no check", FO::settingCheck(false, {"Check", "first"}), {"first"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    // Settings made one after another on the name field.
    Options options;
    options = FO::settingForm("first", options, name);
    options = FO::settingLetters("upper", options);
    options = FO::settingCheck(true, options);
    EXPECT_EQ(options, (Options{"first", "upper", "check"}));
    // A second form takes the first one's place at the front, while "upper" and "check" keep their
    // order.
    options = FO::settingForm("initials", options, name);
    EXPECT_EQ(options, (Options{"initials", "upper", "check"}));
    EXPECT_EQ(FO::settingForm(std::nullopt, options, name), (Options{"upper", "check"}));
}

// What happens when a value is unset follows from the fallback: an empty one types nothing, "you"
// types those words, and none at all asks for me.name but types nothing for date, so the schema
// field matters too.
TEST(FieldOptions, UnsetChoicesAndRenaming) {
    EXPECT_EQ(FO::unset(Snippet::Field("me.name", {}, std::nullopt, ""), schema("me.name")), FO::Unset::nothing);
    EXPECT_EQ(FO::unset(Snippet::Field("me.name", {}, std::nullopt, "you"), schema("me.name")), FO::Unset::words);
    EXPECT_EQ(FO::unset(Snippet::Field("me.name"), schema("me.name")), FO::Unset::ask);
    EXPECT_EQ(FO::unset(Snippet::Field("date"), schema("date")), FO::Unset::nothing);

    EXPECT_EQ(FO::choices("a, b ,,c "), (std::vector<std::string>{"a", "b", "c"}));
    // Parts are trimmed and empty ones dropped. When none is left the result is nullopt, not an
    // empty list.
    EXPECT_EQ(FO::choices(" , "), std::nullopt);
    EXPECT_EQ(FO::choices(""), std::nullopt);

    Snippet::Field name("me.name", {"initials", "zz"}, std::nullopt, "you");
    // Renaming keeps what the new field takes: them.first accepts "initials" and the fallback, but
    // "zz" is dropped.
    EXPECT_EQ(FO::changing(name, "them.first"), Snippet::Field("them.first", {"initials"}, std::nullopt, "you"));
    Snippet::Field checked("me.name", {"check"}, std::nullopt, "you");
    // The date field takes "check" but no fallback, so "you" goes.
    EXPECT_EQ(FO::changing(checked, "date"), Snippet::Field("date", {"check"}));
    // A name the schema does not have keeps neither options nor fallback.
    EXPECT_EQ(FO::changing(checked, "nosuch.thing"), Snippet::Field("nosuch.thing"));
}
