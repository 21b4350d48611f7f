// Styled paste into real fields of our Qt and GTK hosts, with the user's clipboard held by
// another program, lent and given back.
#include "Accessibility/RichPaste.h"
#include "PasteDesktopBench.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using testing::PasteBench;

// Four runs, of which only "Ann" is bold and only "site" carries a link. Pasted with styles it
// reads "Best, Ann site"; the plain form the tests pass beside it spells the address out after
// "site", so a field's text tells which of the two arrived.
StyledText signature() {
    return StyledText({{"Best, ", false}, {"Ann", true}, {" ", false}, {"site", false, "https://ann.example/"}});
}

class PasteDesktop : public PasteBench {
protected:
    // Runs the writer against `field` as it stands now; a field that cannot be read fails the test
    // and gives an empty result. The last callback, which stands in for typing, answers false, so
    // a fallback to it does not count as a success here. `duringWatch` runs at most once, as it is
    // cleared after its call.
    PutResult put(const ElementRef& field, const std::string& typed, const std::string& bundleID,
                  std::function<void()> duringWatch = {}) {
        FieldRead read = snapshot(field, bundleID);
        EXPECT_TRUE(read.snapshot());
        if (!read.snapshot()) return {};
        FieldSnapshot expected = *read.snapshot();
        int reads = 0;
        RichPasteWriter writer(desk(), [&, field, bundleID](bool) {
            // The first read is the re-read before the paste; later ones watch it land. The hook
            // runs once the paste shows, before the writer sees it and gives the clipboard back.
            FieldRead read = snapshot(field, bundleID);
            if (++reads >= 2 && duringWatch && read.snapshot() &&
                read.snapshot()->context.prefix.find("Best") != std::string::npos) {
                duringWatch();
                duringWatch = nullptr;
            }
            return read;
        }, FontLookup::installed());
        return testing::pumping([&] {
            return writer.put(typed, StyledText::Placement{signature(), {}}, 0, expected, false, [] { return false; });
        });
    }
};

TEST_F(PasteDesktop, QtRichFieldShowsBoldAndLinkAndTheClipboardComesBack) {
    // No second program is started, so the host that takes the paste also plays the user's
    // clipboard.
    startHost(MOXEL_QT_HOST);
    ElementRef rich = find("rich");
    ASSERT_TRUE(rich);
    copyAsUser("the user's words");
    prepare("rich", rich, "Hello ");
    PutResult result = put(rich, "Best, Ann site (https://ann.example/)", "qt-host");
    EXPECT_EQ(result, (PutResult{true, true}));
    auto shown = host->sendJSON("html rich");
    EXPECT_EQ(shown["bold"], "Ann");
    EXPECT_NE(shown["html"].get<std::string>().find("href=\"https://ann.example/\""), std::string::npos)
        << shown["html"];
    // No address in brackets: the styled form landed, not the plain string handed to `put`.
    EXPECT_EQ(host->sendJSON("report rich")["text"], "Hello Best, Ann site");
    expectUsersClipboard("the user's words");
}

TEST_F(PasteDesktop, PlainFieldsGetThePlainText) {
    struct Case {
        const char* program;
        const char* field;
    };
    const Case cases[] = {{MOXEL_QT_HOST, "single"}, {MOXEL_QT_HOST, "multi"}, {MOXEL_GTK_HOST, "single"},
                          {MOXEL_GTK_HOST, "multi"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.field);
        // SetUp runs once for the whole test, so each pass ends the programs of the pass before by
        // hand; the clipboard and the key connection are kept.
        TearDown();
        host.reset();
        user.reset();
        startHost(c.program);
        startUser();
        ElementRef field = find(c.field);
        ASSERT_TRUE(field);
        copyAsUser("kept safe");
        prepare(c.field, field, "Hi ");
        PutResult result = put(field, "Best, Ann site (https://ann.example/)", "host");
        // Written, but without styles, unlike the rich field's result of true and true.
        EXPECT_EQ(result, (PutResult{true, false}));
        EXPECT_EQ(host->sendJSON("report " + std::string(c.field))["text"], "Hi Best, Ann site (https://ann.example/)");
        expectUsersClipboard("kept safe");
    }
}

TEST_F(PasteDesktop, WhatTheUserCopiesDuringThePasteIsKept) {
    startHost(MOXEL_QT_HOST);
    startUser();
    ElementRef rich = find("rich");
    ASSERT_TRUE(rich);
    copyAsUser("before");
    prepare("rich", rich, "");
    // The main thread is already pumping Qt's events while this hook runs, so it sends directly
    // rather than through `ask`. The copy falls between the paste showing and the clipboard being
    // given back.
    PutResult result = put(rich, "Best, Ann site", "qt-host", [&] {
        ASSERT_EQ(user->send("copy single \"copied meanwhile\""), "ok");
    });
    EXPECT_TRUE(result.written);
    expectUsersClipboard("copied meanwhile");
}

TEST_F(PasteDesktop, AConcealedClipboardIsNotTouched) {
    startHost(MOXEL_QT_HOST);
    ElementRef single = find("single");
    ASSERT_TRUE(single);
    // A password manager's item, put there by our side of the clipboard.
    PasteboardItem secret;
    secret.set(PasteboardType::plain, "hunter2");
    secret.set(PasteboardType::passwordManagerHint, "secret");
    ASSERT_TRUE(testing::pumping([&] { return board->write({secret}); }));
    // Lending and giving back would leave the same content but raise this count, so comparing it
    // later shows that nothing was written in between.
    int64_t count = board->changeCount();
    prepare("single", single, "x");
    FieldSnapshot expected = *snapshot(single, "qt-host").snapshot();
    bool typed = false;
    RichPasteWriter writer(desk(), [&](bool) { return snapshot(single, "qt-host"); }, FontLookup::installed());
    PutResult result = testing::pumping([&] {
        // Stands in for typing: it notes the call and answers true without pressing a key. That is
        // why the result says written while the field still holds just "x".
        return writer.put("Best", StyledText::Placement{signature(), {}}, 0, expected, false, [&] { return typed = true; });
    });
    EXPECT_EQ(result, (PutResult{true, false}));
    EXPECT_TRUE(typed);
    EXPECT_EQ(board->changeCount(), count);
    EXPECT_EQ(host->sendJSON("report single")["text"], "x");
}

TEST_F(PasteDesktop, ClipboardLoanAgainstAnotherProgram) {
    startHost(MOXEL_QT_HOST);
    copyAsUser("mine");
    PasteboardItem ours;
    ours.set(PasteboardType::plain, "ours");
    markOurs(ours, "app.ambermoxel.test", false);

    // Unchanged: given back, every format.
    auto loan = testing::pumping([&] { return PasteboardLoan::lend(ours, *board); });
    ASSERT_TRUE(loan);
    // The text is served by this process, so the question has to go through `ask`: the host's read
    // would otherwise wait on an event loop that is not running.
    EXPECT_EQ(ask(*host, "clipboard single")["text"], "ours");
    EXPECT_TRUE(testing::pumping([&] { return loan->giveBack(*board); }));
    expectUsersClipboard("mine");

    // The user copies while it is lent: left alone.
    loan = testing::pumping([&] { return PasteboardLoan::lend(ours, *board); });
    ASSERT_TRUE(loan);
    ASSERT_EQ(host->send("copy single \"newer\""), "ok");
    // False means nothing was put back: the host's copy replaced the lent item, and restoring
    // "mine" would wipe out "newer".
    EXPECT_FALSE(testing::pumping([&] { return loan->giveBack(*board); }));
    expectUsersClipboard("newer");
}

}  // namespace
}  // namespace moxel
