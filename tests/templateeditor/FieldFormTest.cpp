// The field form's rules without its view, over the real schema: what each control makes of
// the field, the day box that takes only what the field takes, the unset radios, the choices
// box, the problem fixes and the field list's search.
#include <gtest/gtest.h>

#include <set>

#include "TemplateEditing/FieldForm.h"
#include "Templates/FieldPicker.h"

using namespace moxel;
using Field = Snippet::Field;

// Each setter changes the form's own field and also returns it, or returns nullopt when nothing
// changed. The steps below run on one form, so each starts from the field the step before left.
TEST(FieldForm, OpensWithTheFieldsTextsAndWritesEachControlBack) {
    auto form = FieldForm::opening(Field("date", {"+1d", "long"}));
    EXPECT_EQ(form.when, "+1d");
    EXPECT_EQ(FieldOptions::look(form.field.options), "long");

    // A day the field does not take changes nothing; one it takes goes first.
    EXPECT_EQ(form.setWhen("next blursday"), std::nullopt);
    EXPECT_EQ(form.field, Field("date", {"+1d", "long"}));
    EXPECT_EQ(form.setWhen("tomorrow"), Field("date", {"tomorrow", "long"}));
    // Clearing it keeps the look, a pattern and "check".
    form.field = Field("date", {"tomorrow", "\"d MMM\"", "check"});
    EXPECT_EQ(form.setWhen("  "), Field("date", {"\"d MMM\"", "check"}));
    // The look covers a quoted pattern as well as a named one, so clearing it removes "d MMM" and
    // leaves only "check".
    EXPECT_EQ(form.setLook(std::nullopt), Field("date", {"check"}));

    // One row is a starting field, one action on its form, and the change the action should
    // report. An empty "to" means the action reports no change.
    struct Case {
        const char* what;
        Field from;
        std::function<FieldForm::Changed(FieldForm&)> act;
        std::optional<Field> to;
    };
    // The rows fix where words land: letters and "check" go to the end, and setting one kind of
    // word leaves the others alone. They also fix how choices and fallback exclude each other: two
    // choices drop "you", while emptying the choices box keeps it.
    const Case cases[] = {
        {"capitals replace small letters, last", Field("me.name", {"lower", "first"}),
         [](FieldForm& f) { return f.setLetters("upper"); }, Field("me.name", {"first", "upper"})},
        {"as written drops both", Field("me.name", {"upper", "lower"}),
         [](FieldForm& f) { return f.setLetters(std::nullopt); }, Field("me.name")},
        {"the current letters again: no change", Field("me.name", {"upper"}),
         [](FieldForm& f) { return f.setLetters("upper"); }, std::nullopt},
        {"two choices drop the fallback", Field("me.name", {}, std::nullopt, "you"),
         [](FieldForm& f) { return f.setChoices("Ned, Ed"); }, Field("me.name", {}, std::vector<std::string>{"Ned", "Ed"})},
        {"emptied choices keep the fallback", Field("me.name", {}, std::vector<std::string>{"a"}, "you"),
         [](FieldForm& f) { return f.setChoices(""); }, Field("me.name", {}, std::nullopt, "you")},
        {"Type with an empty box only focuses it", Field("me.name"), [](FieldForm& f) { return f.type(); }, std::nullopt},
        {"typed words become the fallback", Field("me.name"), [](FieldForm& f) { return f.setWords("you"); },
         Field("me.name", {}, std::nullopt, "you")},
        {"an emptied words box is ignored", Field("me.name", {}, std::nullopt, "you"),
         [](FieldForm& f) { return f.setWords(""); }, std::nullopt},
        {"type nothing on an own detail writes an empty fallback", Field("me.name", {}, std::nullopt, "you"),
         [](FieldForm& f) { return f.typeNothing(); }, Field("me.name", {}, std::nullopt, "")},
        {"ask drops the fallback", Field("me.name", {}, std::nullopt, ""), [](FieldForm& f) { return f.ask(); }, Field("me.name")},
        {"check goes last", Field("me.name", {"first"}), [](FieldForm& f) { return f.setCheck(true); },
         Field("me.name", {"first", "check"})},
        {"no form", Field("me.name", {"initials", "upper"}), [](FieldForm& f) { return f.setForm(std::nullopt); },
         Field("me.name", {"upper"})},
        {"another field keeps what it takes", Field("me.name", {"initials", "zz"}, std::nullopt, "you"),
         [](FieldForm& f) { return f.pick("them.first"); }, Field("them.first", {"initials"}, std::nullopt, "you")},
    };
    // Every row opens a fresh form, so no row depends on another.
    for (const auto& c : cases) {
        auto f = FieldForm::opening(c.from);
        auto changed = c.act(f);
        EXPECT_EQ(changed, c.to) << c.what;
        // The form's field must match what was reported: the new field after a change, the
        // starting one when nothing was reported.
        EXPECT_EQ(f.field, c.to.value_or(c.from)) << c.what;
    }

    // Choosing to type with an empty box changes only the form's state: typingWords turns on, but
    // the field has no fallback until words arrive.
    auto words = FieldForm::opening(Field("me.name"));
    EXPECT_EQ(words.type(), std::nullopt);
    EXPECT_TRUE(words.typingWords);
    words.setWords("you");
    // Emptying the box leaves box and field apart on purpose: words is "" while the fallback stays
    // "you", since an empty fallback is written by typeNothing and not by clearing the text.
    words.setWords("");
    EXPECT_EQ(words.field.fallback, "you");
    EXPECT_EQ(words.words, "");
}

TEST(FieldForm, ProblemsOfferTheirFixesAndTheFixReplacesEveryCopy) {
    // The misspelt word stands on both sides of a good one, so the fix has to reach both copies
    // and leave "upper" in its place.
    auto form = FieldForm::opening(Field("me.name", {"frist", "upper", "frist"}));
    auto problems = form.problems();
    ASSERT_FALSE(problems.empty());
    // The calls below take an index into the problem list, so the first problem must be the
    // unknown option before index 0 is used.
    ASSERT_EQ(problems.front().kind, Snippet::FieldProblem::Kind::unknownOption);
    ASSERT_EQ(form.fixWord(0), "first");
    EXPECT_EQ(form.fix(0), Field("me.name", {"first", "upper", "first"}));
    EXPECT_TRUE(form.problems().empty());
    // With the problems gone, index 0 is past the end of the list, and fix answers nullopt for it.
    EXPECT_EQ(form.fix(0), std::nullopt);

    auto clean = FieldForm::opening(Field("me.name", {"zzqq"}));
    // The fix word comes from the problem's suggestion: where there is no suggestion, fixWord has
    // nothing to offer for that index.
    for (std::size_t i = 0; i < clean.problems().size(); ++i)
        if (!clean.problems()[i].suggestion) EXPECT_EQ(clean.fixWord(i), std::nullopt);
}

// A query matches without regard to case at the start of a label or of a later word in it, and
// also at the start of the field's name, as "me.na" does for me.name. The second argument, the own
// details, is empty throughout.
TEST(FieldForm, TheFieldListFindsLabelsByTheirStartOrALaterWordOrTheName) {
    auto names = [](const std::string& query) {
        std::vector<std::string> out;
        for (const auto& field : FieldForm::listed(query, {})) out.push_back(field.name);
        return out;
    };
    // The empty query lists every field, which gives the reference order for the sorting check at
    // the end.
    auto all = names("");
    ASSERT_GT(all.size(), 5u);
    auto yourName = names("YOUR NA");
    ASSERT_FALSE(yourName.empty());
    EXPECT_EQ(yourName.front(), "me.name");
    EXPECT_NE(std::find(names("first name").begin(), names("first name").end(), "me.first"), names("first name").end());
    EXPECT_TRUE(names("rst na").empty());  // the middle of a word finds nothing
    EXPECT_EQ(names("me.na").front(), "me.name");  // a name as written
    // The list keeps the picker's order.
    auto mine = names("your");
    // The comparison ranks two names by their positions in the full list, so this holds when the
    // search only leaves fields out and never reorders them.
    EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end(), [&](const std::string& a, const std::string& b) {
        return std::find(all.begin(), all.end(), a) < std::find(all.begin(), all.end(), b);
    }));
}

// The form's field list and the picker find the same fields for the start of any word of any
// label (words split at spaces and hyphens), over every field with an own detail among them.
TEST(FieldForm, TheFieldListFindsWhatThePickerFindsForEveryLabelWord) {
    // Own details take part in the same search, and one of them has a hyphen so that splitting
    // there is covered too.
    const std::vector<std::string> own{"follow-up", "pet"};
    const auto items = FieldPicker::all(own);
    for (const auto& item : items) {
        // Entries that are not fields, such as the blanks, give nothing here and are skipped,
        // because the form's list holds fields only.
        const auto field = item.asField();
        if (!field) continue;
        std::vector<std::string> queries;
        std::string word;
        // The added space closes the last word, which would otherwise never reach the queries.
        // "Your name" gives "You" and "nam".
        for (char c : field->label + " ") {
            if (c == ' ' || c == '-') {
                // Three characters are enough to search by a word's start, and a shorter word is
                // used whole. Empty words, as between two separators, are left out.
                if (!word.empty()) queries.push_back(word.substr(0, 3));
                word.clear();
            } else {
                word += c;
            }
        }
        for (const auto& query : queries) {
            // Sets compare which fields are found and leave out the order, which the picker may
            // rank differently from the list.
            std::set<std::string> picked, listed;
            for (const auto& other : items)
                if (other.isField() && FieldPicker::rank(other, query)) picked.insert(other.id());
            for (const auto& found : FieldForm::listed(query, own)) listed.insert(found.name);
            // The field must be found by its own word first. Without this, two empty results would
            // count as agreement.
            EXPECT_TRUE(listed.count(field->name)) << field->label << " / " << query;
            EXPECT_EQ(listed, picked) << field->label << " / " << query;
        }
    }
}
