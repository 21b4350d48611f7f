// The emoji trigger's rules: spoken names, the check of a typed draft against the template
// prefix, the pop-up's entries and what the marks field lets be typed.
#include <gtest/gtest.h>

#include "SettingsTab/TriggerMarks.h"

namespace moxel {
namespace {

using EntryKind = TriggerMarks::Entry::Kind;

TEST(TriggerMarks, NamesOnlyRunsOfOneKnownMarkUpToThree) {
    // "Custom" is the answer for whatever has no name of its own: mixed marks (":;"), a mark
    // without a name ("!!"), nothing at all, and a fourth repeat.
    const std::pair<const char*, const char*> cases[] = {
        {":", "Colon"},          {"::", "Two colons"}, {";;;", "Three semicolons"}, {",,", "Two commas"},
        {":;", "Custom"},        {"!!", "Custom"},     {"", "Custom"},              {"::::", "Custom"},
        {";", "Semicolon"},
    };
    for (const auto& [marks, name] : cases) EXPECT_EQ(TriggerMarks::name(marks), name) << marks;
}

TEST(TriggerMarks, DraftIsTrimmedAndRefusedWhenNotMarksOrTheTemplatePrefix) {
    const std::string marksOnly = "Use one to three marks, like :: or ;;.";
    struct Case {
        const char* draft;
        const char* prefix;
        TriggerMarks::Entry verdict;
    } cases[] = {
        {"  ;; ", ";", {EntryKind::accepted, ";;"}},
        {"\t;;\n", ";", {EntryKind::accepted, ";;"}},
        {"   ", ";", {EntryKind::empty, ""}},
        {"", ";", {EntryKind::empty, ""}},
        {"ab", ";", {EntryKind::refused, marksOnly}},
        {":)", ";", {EntryKind::refused, marksOnly}},
        {"//", ";", {EntryKind::refused, marksOnly}},
        {"1", ";", {EntryKind::refused, marksOnly}},
        {"::::", ";", {EntryKind::refused, marksOnly}},
        {": :", ";", {EntryKind::refused, marksOnly}},
        {";;", ";;", {EntryKind::refused, "Templates start with ;;. Choose other marks."}},
        {";", ";", {EntryKind::refused, "Templates start with ;. Choose other marks."}},
        {"!!", ";;", {EntryKind::accepted, "!!"}},
    };
    // The draft is trimmed first, so blanks alone are empty and not refused, but a space inside
    // (": :") is refused. The prefix rules out only an equal run: with prefix ";" the draft ";;"
    // is accepted and ";" is not. A run without a name, like "!!", can still be accepted.
    for (const Case& c : cases) EXPECT_EQ(TriggerMarks::check(c.draft, c.prefix), c.verdict) << c.draft;
}

TEST(TriggerMarks, MenuOffersTheCommonRunsTheUsersOwnAndOther) {
    using E = TriggerMarks::MenuEntry;
    const auto common = TriggerMarks::common();
    // The current "::" is already among the common runs, so it gets no second entry. The prefix
    // ";" equals none of the runs offered, so no entry carries a reason against it.
    EXPECT_EQ(TriggerMarks::entries(common, "::", ";"),
              (std::vector<E>{{":", "Colon"}, {"::", "Two colons"}, {";;", "Two semicolons"}, {"", "Other…", {}, true}}));
    // The user's own run has its entry before the divider; the prefix's run can't be chosen.
    EXPECT_EQ(TriggerMarks::entries(common, "!!", ";;"),
              (std::vector<E>{{":", "Colon"},
                              {"::", "Two colons"},
                              {";;", "Two semicolons", "Templates start with ;;"},
                              {"!!", "Custom"},
                              {"", "Other…", {}, true}}));
}

TEST(TriggerMarks, FieldTakesAtMostThreeCharactersAndNoLineBreak) {
    EXPECT_TRUE(TriggerMarks::fieldTakes(":::", ":"));
    EXPECT_FALSE(TriggerMarks::fieldTakes("::::", ":"));
    // A paste is held to the same limit as typing: four marks at once are refused whole, not cut
    // to three.
    EXPECT_FALSE(TriggerMarks::fieldTakes("::::", "::::"));
    EXPECT_FALSE(TriggerMarks::fieldTakes(":\n", "\n"));
    // The Unicode line separator counts as a line break, like "\n".
    EXPECT_FALSE(TriggerMarks::fieldTakes(":\u2028", "\u2028"));
    EXPECT_TRUE(TriggerMarks::fieldTakes("ab", "b"));  // letters go in; the check refuses them
    // One emoji is one character.
    EXPECT_TRUE(TriggerMarks::fieldTakes("\U0001F44B\U0001F3FD::", "\U0001F44B\U0001F3FD"));
}

}  // namespace
}  // namespace moxel
