// A password manager's item on the clipboard is never borrowed by any writer: not read, not
// replaced, not written back.
#include <gtest/gtest.h>

#include "Accessibility/PasteboardLoan.h"
#include "accessibility/PasteFakes.h"

namespace moxel::test {
namespace {

// Counts reads of the items' data.
class WatchedBoard final : public Pasteboard {
public:
    // Counts before forwarding, so a reach for the data shows up in reads, while types() below
    // stays uncounted: a marker can be found by its type name alone.
    PasteboardItems items() override {
        ++reads;
        return board.items();
    }
    std::vector<std::string> types() override { return board.types(); }
    std::optional<std::string> string() override {
        ++reads;
        return board.string();
    }
    // Writes pass straight through; the test takes their number from the board's own writes
    // counter.
    bool write(const PasteboardItems& list) override { return board.write(list); }
    int64_t changeCount() override { return board.changeCount(); }

    moxel::testing::FakeBoard board;
    int reads = 0;
};

TEST(Clipboard, AConcealedItemIsNeverBorrowed) {
    struct Case {
        const char* name;
        const char* marker;
        const char* value;
    };
    for (const Case c : {Case{"concealed", PasteboardType::concealed, ""},
                         Case{"password manager hint", PasteboardType::passwordManagerHint, "secret"},
                         Case{"1Password", PasteboardType::onePassword, ""}}) {
        SCOPED_TRACE(c.name);
        PasteboardItem secret;
        secret.set(PasteboardType::plain, "hunter2");
        // The marker sits beside ordinary text in the same item, so a borrower looking at the
        // plain text alone would miss it.
        secret.set(c.marker, c.value);
        // A new board for each case starts reads at 0 again, and filling its content directly goes
        // through none of the counting methods.
        WatchedBoard watched;
        watched.board.content = {secret};
        EXPECT_FALSE(PasteboardLoan::lend(moxel::testing::plainItem("ours"), watched));
        EXPECT_EQ(watched.reads, 0);
        EXPECT_EQ(watched.board.writes, 0);
        EXPECT_EQ(watched.board.content, PasteboardItems{secret});
    }
}

}  // namespace
}  // namespace moxel::test
