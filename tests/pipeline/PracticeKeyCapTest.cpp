// The key cap after the grey guess in an own editor: each guess leaves room for the key that
// takes the next word, and the key shows once the Tab-hint delay has passed on the uptime clock,
// only when the guess left room for it and nothing changed meanwhile.
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Pipeline/SuggestionPipelinePractice.h"

namespace moxel::test {
namespace {

// An own editor holding ASCII text that can show the key cap.
struct KeyCapPad {
    std::string text;
    UTF16Range selection;
    std::string guess;
    std::vector<std::optional<std::string>> roomFor;  // the key each guess shown left room for
    bool room = true;
    int reveals = 0;
    PracticeKeyCap::Road road;

    struct View final : PracticeEditor, PracticeKeyCap {
        explicit View(KeyCapPad& p) : p(p) {}
        std::string text() override { return p.text; }
        UTF16Range selection() override { return p.selection; }
        bool composing() override { return false; }
        bool focused() override { return true; }
        void showGuess(const std::string& g) override {
            p.guess = g;
            if (g.empty()) return;
            p.roomFor.push_back(p.road.label ? p.road.label() : std::nullopt);
            if (p.road.shown) p.road.shown();
        }
        void insert(const std::string& t, UTF16Range range) override {
            p.text.replace(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length), t);
            p.selection = {range.location + static_cast<int64_t>(t.size()), 0};
        }
        void select(UTF16Range range) override { p.selection = range; }
        bool hasWindow() override { return true; }
        void takeKeyboard() override {}
        void keyDown(const std::string&, uint16_t, KeyFlags) override {}
        void useRoad(Road r) override { p.road = std::move(r); }
        bool hasKeyCapRoom() override { return p.room && !p.guess.empty(); }
        bool revealKeyCap() override {
            if (p.guess.empty()) return false;
            ++p.reveals;
            return true;
        }
        void hideKeyCap() override {}
        KeyCapPad& p;
    };
    std::shared_ptr<PracticeEditor> editor = std::make_shared<View>(*this);

    KeyCapPad() = default;
    KeyCapPad(const KeyCapPad&) = delete;  // its view points at it
    KeyCapPad& operator=(const KeyCapPad&) = delete;
};

class PracticeKeyCaps : public PipelineFixture {
protected:
    void edit(const std::string& more) {
        pad.text += more;
        pad.selection = {static_cast<int64_t>(pad.text.size()), 0};
        pipeline().requestPractice(pad.editor, std::nullopt, 0, false);
        tick(0);
    }
    KeyCapPad pad;
};

TEST_F(PracticeKeyCaps, TheKeyShowsAfterTheDelayOnlyWhenNothingChanged) {
    struct Case {
        const char* name;
        AcceptKey wordKey;
        bool room;
        // What happens after the guess shows, this long into the wait.
        double at;
        std::string typed;  // typed then ("" nothing)
        bool pause;
        int reveals;        // keys shown a whole delay after the guess first showed
        int revealsLater;   // and a whole delay after the last change
    };
    const AcceptKey tab{48, 0, "Tab"};
    const Case cases[] = {
        {"nothing changes", tab, true, 0.5, "", false, 1, 1},
        {"another key takes the next word", AcceptKey{124, 0, "\u2192"}, true, 0.5, "", false, 1, 1},
        {"no room beside the guess", tab, false, 0.5, "", false, 0, 0},
        {"suggestions paused meanwhile", tab, true, 0.5, "", true, 0, 0},
        {"typed through: the wait starts again", tab, true, 0.6, " ", false, 0, 1},
        {"a letter that leaves the guess", tab, true, 0.5, "x", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        settings.wordAccept = c.wordKey;
        settings.tabHintDelay = 1.0;
        pad.text = "Thanks for th";
        pad.guess.clear();
        pad.roomFor.clear();
        pad.reveals = 0;
        pad.room = c.room;
        edit("e");
        answer(" lovely dinner");
        ASSERT_EQ(pad.guess, " lovely dinner");
        ASSERT_FALSE(pad.roomFor.empty());
        EXPECT_EQ(pad.roomFor.front(), c.wordKey.label) << "room for the key that takes the next word";
        tick(c.at);
        EXPECT_EQ(pad.reveals, 0) << "not before the delay";
        if (!c.typed.empty()) edit(c.typed);
        if (c.pause) settings.paused = true;
        tick(1.0 - c.at + 0.01);
        EXPECT_EQ(pad.reveals, c.reveals);
        tick(c.at);
        EXPECT_EQ(pad.reveals, c.revealsLater);
        tick(5);
        EXPECT_EQ(pad.reveals, c.revealsLater) << "once per guess shown";
    }
}

}  // namespace
}  // namespace moxel::test
