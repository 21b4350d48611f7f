// Evidence that a field which does not claim to be editable takes typing.
#include <gtest/gtest.h>

#include "Accessibility/EditEvidence.h"

namespace moxel {
namespace {

// Makes a new AccessElement handle on each call, so tests that pass "a" twice depend on fields
// being matched by element identity and process, not by pointer. The length stays 10 whatever the
// prefix, so a change of prefix alone does not change it.
FieldSnapshot elementSnapshot(const std::string& element, const std::string& prefix, int64_t length = 10, pid_t pid = 42) {
    FieldSnapshot s;
    s.element = std::make_shared<AccessElement>(element);
    s.pid = pid;
    s.context.prefix = prefix;
    s.documentLength = length;
    return s;
}

TEST(EditEvidence, AnEditableFieldIsAdmittedWithoutBeingRemembered) {
    EditEvidence evidence;
    auto s = elementSnapshot("a", "Hello");
    s.editable = true;
    // The editable flag is enough, with no typed text and no earlier read. Such a read leaves both
    // previous and proven empty, so it cannot serve later as evidence.
    EXPECT_TRUE(evidence.admits(s, ""));
    EXPECT_FALSE(evidence.previous);
    EXPECT_FALSE(evidence.proven);
}

TEST(EditEvidence, TypedTextBeforeTheCaretProvesTheField) {
    struct Case {
        const char* name;
        std::string prefix;
        std::string typed;
        bool admitted;
    } cases[] = {
        {"three letters", "Hello wor", "wor", true},
        {"two letters are not enough", "Hello wo", "wo", false},
        {"letters with spaces and punctuation", "Say hi, yo", "hi, yo", true},
        {"digits count", "Room 101", "101", true},
        {"punctuation alone never proves", "Well... !!!", "... !!!", false},
        {"spaces alone never prove", "a      ", "      ", false},
        {"the host changed a character", "Hello W\u00F6r", "w\u00F6r", false},
        {"typed text not at the end", "word here", "word", false},
        {"accented letters are letters", "caf\u00E9", "caf\u00E9", true},
        {"a combining mark is part of its letter", "cafe\u0301", "fe\u0301", false},
        {"longer than the prefix", "or", "word", false},
        {"typed decomposed, shown composed", "Caf\u00E9", "Cafe\u0301", true},
        {"typed composed, shown decomposed", "Cafe\u0301", "Caf\u00E9", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per case, because all cases use element "a" and a field proven by one case
        // would be admitted in the next.
        EditEvidence evidence;
        EXPECT_EQ(evidence.admits(elementSnapshot("a", c.prefix), c.typed), c.admitted);
        EXPECT_EQ(evidence.proven.has_value(), c.admitted);
        // The read is remembered even when it is refused, which is what lets a later read be
        // compared with it.
        ASSERT_TRUE(evidence.previous);
    }
}

// The typed text is empty throughout, so only the comparison of two reads can admit the field.
TEST(EditEvidence, AChangeBetweenTwoReadsOfTheSameFieldProvesIt) {
    struct Case {
        const char* name;
        std::function<void(FieldSnapshot&)> change;
        bool admitted;
    } cases[] = {
        {"same length and context", [](FieldSnapshot&) {}, false},
        {"different length", [](FieldSnapshot& s) { s.documentLength = 11; }, true},
        {"different prefix", [](FieldSnapshot& s) { s.context.prefix = "Hellp"; }, true},
        {"different suffix", [](FieldSnapshot& s) { s.context.suffix = "!"; }, true},
        {"different clipboard", [](FieldSnapshot& s) { s.context.clipboard = "copied"; }, true},
        {"different nearby text", [](FieldSnapshot& s) { s.context.nearby = "On screen"; }, true},
        {"only the caret moved", [](FieldSnapshot& s) { s.selection = {3, 0}; }, false},
        {"the same text in another normal form", [](FieldSnapshot& s) { s.context.suffix = "\u00E9"; }, false},
        {"another field changed", [](FieldSnapshot& s) {
             s.element = std::make_shared<AccessElement>("b");
             s.documentLength = 3;
         }, false},
        {"same element in another process", [](FieldSnapshot& s) {
             s.pid = 7;
             s.documentLength = 3;
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditEvidence evidence;
        auto first = elementSnapshot("a", "Hello");
        // Stored decomposed so that the normal form case, which sets the composed letter, differs
        // in bytes but not in text.
        first.context.suffix = "e\u0301";
        EXPECT_FALSE(evidence.admits(first, ""));
        // The copy shares the element handle. The cases that change the element put a new handle
        // into the copy, which leaves the first read as it was.
        auto second = first;
        c.change(second);
        EXPECT_EQ(evidence.admits(second, ""), c.admitted);
    }
}

TEST(EditEvidence, AProvenFieldStaysProvenUntilAnotherIsProven) {
    EditEvidence evidence;
    EXPECT_TRUE(evidence.admits(elementSnapshot("a", "abc"), "abc"));
    // Later reads of the same field need no evidence and change nothing.
    auto before = evidence.previous;
    EXPECT_TRUE(evidence.admits(elementSnapshot("a", "abcd", 99), ""));
    // The read with length 99 was admitted but not stored: previous still holds length 10.
    EXPECT_EQ(evidence.previous->documentLength, before->documentLength);

    // Field b has neither typed text nor an earlier read of its own, and a refusal does not take
    // the proof away from a.
    EXPECT_FALSE(evidence.admits(elementSnapshot("b", "x"), ""));
    EXPECT_TRUE(evidence.admits(elementSnapshot("a", "", 1), ""));  // a is still the proven field
    // Only one field is proven at a time, so this proof of b replaces that of a.
    EXPECT_TRUE(evidence.admits(elementSnapshot("b", "xyz"), "xyz"));
    // Back to the first field: it needs new evidence.
    EXPECT_FALSE(evidence.admits(elementSnapshot("a", "abc"), ""));
    // Compared with the refused read just before: prefix "abc" became "abcd" and length 10 became
    // 11, which proves a again.
    EXPECT_TRUE(evidence.admits(elementSnapshot("a", "abcd", 11), ""));
}

}  // namespace
}  // namespace moxel
