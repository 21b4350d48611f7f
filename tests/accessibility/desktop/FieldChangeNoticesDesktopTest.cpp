// A host's notice that a field's text changed ends a wait for the field's change (a re-read of a
// host behind the typed keys) where the host moves its caret before its text holds the change,
// and changes nothing where the host tells of its text before its caret moves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Linux/AtspiReaderPlatform.h"

namespace moxel {
namespace {

TEST(FieldChangeNotices, ATextNoticeEndsTheWaitOnlyForAHostThatMovesItsCaretFirst) {
    struct Case {
        const char* program;
        bool wakes;
    };
    // The office suite's program moves the caret first; a browser tells of the text first; a
    // host not known to do either keeps to its caret's notices.
    for (const Case& c : {Case{"soffice.bin", true}, Case{"firefox-esr", false}, Case{"firefox", false},
                          Case{"mousepad", false}, Case{"", false}}) {
        SCOPED_TRACE(c.program);
        auto events = std::make_shared<AtspiFocusEvents>();
        const std::string field = ":1.9|/org/a11y/atspi/accessible/7";
        const uint64_t before = events->changeCount();
        int woken = 0;
        auto stop = events->awaitChange(field, before, [&] { ++woken; });
        events->changedText(":1.9|/org/a11y/atspi/accessible/8", c.program);  // another object
        EXPECT_EQ(woken, 0);
        events->changedText(field, c.program);
        EXPECT_EQ(woken, c.wakes ? 1 : 0);
        // A wait begun after the notice, from a read begun before it, ends at once.
        int late = 0;
        auto lateStop = events->awaitChange(field, before, [&] { ++late; });
        EXPECT_EQ(late, c.wakes ? 1 : 0);
        if (stop) stop();
        if (lateStop) lateStop();
    }
}

}  // namespace
}  // namespace moxel
