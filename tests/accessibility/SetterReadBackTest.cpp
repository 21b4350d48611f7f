// A text write over the accessibility bus inserts the new text after the selection before it
// deletes the old; when the field never reads back as expected, the new text is taken out again
// only where a read shows it in place, never characters the user had there.
#include <gtest/gtest.h>

#include "Linux/AtspiSelectionSetter.h"

namespace moxel {
namespace {

TEST(SetterReadBack, TheInsertIsTakenOutOnlyWhereItShows) {
    // "the big cat sat": "small cat" inserted after "big cat" (byte 11).
    const std::string before = "the big cat sat";
    struct Case {
        const char* name;
        std::string after;
        bool shown;
    };
    const Case cases[] = {
        {"in place", "the big catsmall cat sat", true},
        {"in place, the text after it changed meanwhile", "the big catsmall cat sat there", true},
        {"never arrived", "the big cat sat", false},
        {"the text before it changed", "a big catsmall cat sat", false},
        {"cut short by the host", "the big catsmall c sat", false},
        {"only part of it", "the big catsmall", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(insertShown(before, 11, "small cat", c.after), c.shown);
    }
    // The user's own text after the selection that happens to read like the insert is not it.
    EXPECT_FALSE(insertShown("the big cat sat", 7, " cat", "the big cat sat"));
    EXPECT_FALSE(insertShown("ab", 3, "c", "abc")) << "a place past the text";
}

}  // namespace
}  // namespace moxel
