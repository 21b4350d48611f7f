// Templates in the applications people use, each from Debian's archive on a desktop of its own:
// a trigger typed and accepted becomes the template with the caret at its mark; Tab walks a
// template's stops; the fill card opens at the caret, takes the typed values (Backspace takes one
// back) and types them in, or types nothing on Escape; a trigger and Tab tapped quickly open the
// card every time. The field is read back each time, over the accessibility bus (the editor) or
// from the page's own report (the browser).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>

#include "Templates/TemplatePack.h"
#include "reach/ReachDesk.h"
#include "templates/TemplateTestSupport.h"

// After the others: X11's macros (None, KeyPress) clash with names in them.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include "support/KeysTaken.h"

namespace moxel::test::reach {
namespace {

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

std::string templates() {
    return TemplatePack::mine(
               {makeTemplate("mark", "See you $0soon.", "6c1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c81"),
                makeTemplate("dear", "Dear $1, see you on $2.$0 Bye", "6c1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c82"),
                makeTemplate("thx", "Thanks ${1:there}, see you ${2|today,soon|}.", "6c1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c83"),
                makeTemplate("hi", "Hi there, ${1:name}, welcome aboard!", "6c1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c84")},
               std::nullopt)
        .encoded();
}


class ReachTemplates : public ::testing::Test {
protected:
    static void TearDownTestSuite() { desk_.reset(); }

    void open(const std::string& name, const std::string& field) {
        field_ = field;
        if (!desk_) {
            auto app = application(name);
            ASSERT_TRUE(app) << "no application " << name;
            // Keys typed on a loaded machine may be released late: no repeats of their own (a
            // Return held past the repeat delay by a busy display server typed a hundred line
            // breaks into the field as the card closed).
            if (Display* display = XOpenDisplay(nullptr)) {
                XAutoRepeatOff(display);
                XCloseDisplay(display);
            }
            desk_ = std::make_unique<ReachDesk>(*app);
            if (auto problem = desk_->startWith({{"MyTemplates.json", templates()}}))
                FAIL() << *problem << desk_->diagnostics();
        }
        ASSERT_TRUE(desk().focusField(field_)) << desk().diagnostics();
    }
    ReachDesk& desk() { return *desk_; }
    std::string text() { return desk().text().value_or("<unread>"); }
    int caret() { return desk().caretOffset().value_or(-1); }

    // A window of the program near the caret: the grey text or label of a command, or the card
    // when `card` (as wide as the card with the room for its shadow).
    bool nearCaret(bool card) {
        auto at = desk().caretBox();
        if (!at) return false;
        for (const ScreenRect& w : desk().programWindows()) {
            // The fill card, not the slash card offering the template (about 521 by 136).
            if (card && (w.width < 500 || w.width > 530 || w.height <= 280)) continue;
            if (w.x <= at->x + 60 && w.maxX() >= at->x && w.y <= at->maxY() + 60 && w.maxY() >= at->y - 60) return true;
        }
        return false;
    }
    bool cardShown() { return nearCaret(true); }
    // The caret's box and the program's windows, for failure messages.
    std::string where() {
        auto at = desk().caretBox();
        std::string out = "\ncaret box: ";
        out += at ? std::to_string(at->x) + "," + std::to_string(at->y) + " " + std::to_string(at->height) : "none";
        out += "; program windows:";
        for (const ScreenRect& w : desk().programWindows())
            out += " [" + std::to_string(w.x) + "," + std::to_string(w.y) + " " + std::to_string(w.width) + "x" +
                   std::to_string(w.height) + "]";
        // The page's other field, where keys land once the page's focus moved.
        if (auto other = desk().pageText(field_ == "area" ? "edit" : "area")) out += "; the page's other field: \"" + *other + "\"";
        return out + "\n";
    }

    // Types `typed` into the emptied field, waits for the program's window at the caret and
    // presses the accept key, until `done` (the program's key tap, focus watch and templates come
    // up after it starts).
    bool expand(const std::string& typed, const std::function<bool()>& done) {
        return eventually(
            [&] {
                if (!desk().focusField(field_)) return false;
                // A card of an attempt before (it came after the attempt's bound, and the Escape
                // of the emptying above closes it) is gone first: its window, still on screen,
                // would pass for the label below and for the card this Tab opens.
                if (!eventually([&] { return !cardShown(); }, std::chrono::seconds(5))) return false;
                desk().type(typed);
                if (desk().textOnce(typed, std::chrono::seconds(3)) != typed) return false;
                if (!eventually([&] { return nearCaret(false); }, std::chrono::seconds(8))) return false;
                // As a user's reaction, a moment after the label shows.
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                desk().key("Tab");
                return eventually(done, std::chrono::seconds(5));
            },
            std::chrono::seconds(120));
    }
    // The card on screen and taking the keys, before anything is typed into it.
    // The accept key itself sometimes still reaches the field as the card opens (the key tap's
    // hold after an accept key, not the card's): then the card is closed and the trigger typed again.
    void awaitCard(const std::string& typed) {
        for (int attempt = 0;; ++attempt) {
            ASSERT_TRUE(expand(typed, [&] { return cardShown(); })) << text() << where() << desk().diagnostics();
            ASSERT_TRUE(eventually([] { return test::keysTaken(); }, std::chrono::seconds(5))) << desk().diagnostics();
            if (text() == typed || attempt == 2) break;
            leaks.push_back(text());
            desk().key("Escape");
            ASSERT_TRUE(eventually([&] { return !cardShown() && !test::keysTaken(); }, std::chrono::seconds(5)));
        }
        EXPECT_EQ(text(), typed);  // nothing typed while the card asks
        if (!leaks.empty()) std::cerr << "the accept key reached the field as the card opened: " << leaks.size() << "\n";
    }
    std::vector<std::string> leaks;

    void triggerAndMark() {
        const std::string expanded = "Re: see you soon.";
        ASSERT_TRUE(expand("Re: ;mark", [&] { return text() == expanded; })) << text() << where() << desk().diagnostics();
        EXPECT_TRUE(eventually([&] { return caret() == 12; }, std::chrono::seconds(5))) << caret() << desk().diagnostics();
    }
    void walk() {
        ASSERT_TRUE(expand("Re: ;dear", [&] { return text() == "Re: dear , see you on . Bye"; }))
            << text() << where() << desk().diagnostics();
        EXPECT_FALSE(cardShown());
        ASSERT_TRUE(eventually([&] { return caret() == 9; }, std::chrono::seconds(5))) << caret() << desk().diagnostics();
        desk().type("Ann");
        ASSERT_EQ(desk().textOnce("Re: dear Ann, see you on . Bye"), "Re: dear Ann, see you on . Bye") << desk().diagnostics();
        desk().key("Tab");
        ASSERT_TRUE(eventually([&] { return caret() == 25; }, std::chrono::seconds(5))) << caret() << desk().diagnostics();
        desk().type("Friday");
        ASSERT_EQ(desk().textOnce("Re: dear Ann, see you on Friday. Bye"), "Re: dear Ann, see you on Friday. Bye")
            << desk().diagnostics();
        // The last Tab goes to the template's mark and ends the walk.
        desk().key("Tab");
        EXPECT_TRUE(eventually([&] { return caret() == 32; }, std::chrono::seconds(5))) << caret() << desk().diagnostics();
        EXPECT_EQ(text(), "Re: dear Ann, see you on Friday. Bye");
    }
    void cardFills() {
        awaitCard("Re: ;thx");
        if (HasFatalFailure()) return;
        // A mistyped letter taken back with Backspace; Tab to the next blank, its second choice, Return.
        desk().key("A n x BackSpace n Tab 2 Return");
        const std::string filled = "Re: thanks Ann, see you soon.";
        ASSERT_EQ(desk().textOnce(filled), filled) << where() << desk().diagnostics();
        EXPECT_TRUE(eventually([&] { return caret() == int(filled.size()); }, std::chrono::seconds(5))) << caret();
        EXPECT_TRUE(eventually([&] { return !cardShown(); }, std::chrono::seconds(5)));
    }
    void escape() {
        awaitCard("Re: ;thx");
        if (HasFatalFailure()) return;
        desk().key("A n n Escape");
        ASSERT_TRUE(eventually([&] { return !cardShown() && !test::keysTaken(); }, std::chrono::seconds(5)))
            << desk().diagnostics();
        EXPECT_EQ(text(), "Re: ;thx");
        // Keys reach the field again.
        desk().type("x");
        EXPECT_EQ(desk().textOnce("Re: ;thxx"), "Re: ;thxx") << where() << desk().diagnostics();
    }
    // A writer who knows the trigger: the trigger and Tab typed at 150 ms a key, without waiting
    // for the card to show, five times in a row. Each time the Tab opens the card (it never lands
    // in the field), the name typed goes into the card and Return types the template.
    void quickTrigger() {
        // The program's key tap, focus watch and templates are up once a card has been filled
        // once (a focus notice of the editor that comes late closes a card at first).
        const std::string filled = "Hi there, Dana, welcome aboard!";
        ASSERT_TRUE(eventually(
            [&] {
                if (!expand(";hi", [&] { return cardShown(); })) return false;
                desk().key("D a n a Return");
                if (desk().textOnce(filled, std::chrono::seconds(3)) == filled) return true;
                desk().key("Escape");
                return false;
            },
            std::chrono::seconds(180)))
            << text() << where() << desk().diagnostics();
        ASSERT_TRUE(eventually([&] { return !cardShown() && !test::keysTaken(); }, std::chrono::seconds(5)))
            << "card " << cardShown() << ", keys taken " << test::keysTaken() << where() << desk().diagnostics();
        for (int round = 1; round <= 5; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            ASSERT_TRUE(desk().focusField(field_)) << desk().diagnostics();
            ASSERT_EQ(desk().textOnce(""), "") << desk().diagnostics();
            // Quick taps: each key is let go before the program has read the field.
            desk().tap({"semicolon", "h", "i", "Tab"}, 150);
            ASSERT_TRUE(eventually([&] { return cardShown() && test::keysTaken(); }, std::chrono::seconds(5)))
                << text() << where() << desk().diagnostics();
            EXPECT_EQ(text(), ";hi");  // the Tab did not reach the field
            desk().tap({"D", "a", "n", "a", "Return"}, 150);
            ASSERT_EQ(desk().textOnce(filled), filled) << where() << desk().diagnostics();
            EXPECT_TRUE(eventually([&] { return !cardShown() && !test::keysTaken(); }, std::chrono::seconds(5)))
                << "card " << cardShown() << ", keys taken " << test::keysTaken() << where();
        }
    }
    static std::unique_ptr<ReachDesk> desk_;
    std::string field_;
};

std::unique_ptr<ReachDesk> ReachTemplates::desk_;

class ReachTemplatesMousepad : public ReachTemplates {
protected:
    void SetUp() override { open("mousepad", ""); }
};
class ReachTemplatesFirefox : public ReachTemplates {
protected:
    void SetUp() override { open("firefox", "area"); }
};

TEST_F(ReachTemplatesMousepad, ATriggerExpandsWithTheCaretAtItsMark) {
    if (!HasFatalFailure()) triggerAndMark();
}
TEST_F(ReachTemplatesMousepad, TabWalksTheStops) {
    if (!HasFatalFailure()) walk();
}
TEST_F(ReachTemplatesMousepad, TheCardTakesTheValuesAndTypesThem) {
    if (!HasFatalFailure()) cardFills();
}
TEST_F(ReachTemplatesMousepad, EscapeClosesTheCardAndTypesNothing) {
    if (!HasFatalFailure()) escape();
}

TEST_F(ReachTemplatesMousepad, TheTriggerAndTabTappedQuicklyOpenTheCardEveryTime) {
    if (!HasFatalFailure()) quickTrigger();
}

TEST_F(ReachTemplatesFirefox, ATriggerExpandsWithTheCaretAtItsMark) {
    if (!HasFatalFailure()) triggerAndMark();
}
TEST_F(ReachTemplatesFirefox, TabWalksTheStops) {
    if (!HasFatalFailure()) walk();
}
TEST_F(ReachTemplatesFirefox, TheCardTakesTheValuesAndTypesThem) {
    if (!HasFatalFailure()) cardFills();
}
TEST_F(ReachTemplatesFirefox, EscapeClosesTheCardAndTypesNothing) {
    if (!HasFatalFailure()) escape();
}

}  // namespace
}  // namespace moxel::test::reach
