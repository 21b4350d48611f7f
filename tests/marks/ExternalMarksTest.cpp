// The marks of another application's field: the findings nearest the caret measured with the
// fixes and the line's end in one request, placed only on usable boxes, dropped when a newer read
// or a hide came first, and drawn as strokes under their words in a click-through window.
#include <gtest/gtest.h>

#include <set>

#include <QQuickItem>

#include "Dialogs/Announcer.h"
#include "MarkCanvas/ExternalMarks.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "Keys/KeyCodes.h"
#include "MarkCanvas/MarkCanvasTypes.h"
#include "MarkCanvas/MarkPanel.h"
#include "Overlay/InputShape.h"
#include "Overlay/SuggestionPanel.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "Screen/Screens.h"
#include "kit/KitScene.h"
#include "support/QmlLint.h"

using namespace moxel;

namespace {

// What the views warned of; the offscreen platform's notes on window operations it lacks
// (masks, opacity, raising) are no fault of theirs.
std::string viewWarnings(const kittest::Messages& messages) {
    std::string out;
    for (const QString& m : messages.all())
        if (!m.startsWith(QStringLiteral("This plugin does not support"))) out += m.toStdString() + "\n";
    return out;
}

InlineFinding spellingFinding(int64_t lower, int64_t upper, std::string fix = "fix") {
    return InlineFinding::make(InlineFinding::Kind::spelling, lower, upper, "", {std::move(fix)}, std::nullopt, true,
                               true, std::nullopt);
}

struct MarksRig {
    // The field and the application as the rig sets them: measuring requests wait for `answer`,
    // writes are taken unless refused, later work waits for `retryAll`.
    struct Needs final : MarkKnowledge, MarkFieldAccess, DelayedWork, MarkChoices {
        explicit Needs(MarksRig& rig) : r(rig) {}
        MarksRig& r;
        void findings(const std::string&, std::function<void(std::vector<InlineFinding>)> done) override {
            if (!r.holdFindings) return done(r.findings);
            r.findingsWaiting.push_back([found = r.findings, done = std::move(done)] { done(found); });
        }
        std::vector<FieldNotes::Located> locateNotes(const MarkSource& s) override { return r.notes.locate(s); }
        void seen(const std::string&, const std::vector<std::optional<bool>>&) override {}
        bool leaves(const std::string&) override { return r.leaves; }
        std::string typedSinceMove() override { return r.typed; }
        void boxes(std::vector<UTF16Range> ranges, const MarkSource&,
                   std::function<void(std::vector<std::vector<Rect>>)> done) override {
            r.asked.push_back(ranges);
            r.answers.push_back(std::move(done));
        }
        // The host is not asked: every word unknown.
        void misspelled(std::vector<UTF16Range> ranges, const MarkSource&,
                        std::function<void(std::vector<std::optional<bool>>)> done) override {
            done(std::vector<std::optional<bool>>(ranges.size()));
        }
        void replace(UTF16Range range, const MarkSource&, const std::string& text, std::function<bool()> quiet,
                     std::function<void(bool)> done) override {
            if (r.typeDuring && r.typeDuring == int(r.writes.size()) + 1) ++r.inputs;
            if (r.marks) r.cardUpAtWrite.push_back(r.marks->markPanel().shown().has_value() ||
                                                    r.marks->markPanel().shownFixed().has_value());
            bool taken = quiet() && r.refuse.count(range.location) == 0;
            r.writes.push_back({range.location, text, taken});
            done(taken);
        }
        std::optional<pid_t> frontPID() override { return r.front; }
        int64_t inputs() override { return r.inputs; }
        struct Kept final : Item {
            void cancel() override {}
        };
        std::shared_ptr<Item> after(double seconds, std::function<void()> work) override {
            r.delays.push_back(seconds);
            r.retries.push_back(std::move(work));
            return std::make_shared<Kept>();
        }
        void ignore(const InlineFinding& f, const std::string& words) override {
            r.chosen.push_back("ignore " + f.id() + " " + words);
        }
        void forget(const FixNote& note) override { r.chosen.push_back("forget " + note.original); }
    };

    MarksRig() {
        kittest::kitApp();
        auto needs = std::make_shared<Needs>(*this);
        marks = std::make_unique<ExternalMarks>(ExternalMarks::Needs{needs, needs, needs, needs});
        marks->changed = [this] { ++changes; };
        marks->onRefused = [this](ExternalMarks::Refusal why) { refusals.push_back(why); };
    }
    MarkSource source(std::string text, int64_t caret) {
        MarkSource s;
        s.element = element;
        s.pid = 42;
        s.bundleID = "org.example.mail";
        s.text = std::move(text);
        s.caret = caret;
        s.frame = Rect{0, 0, 800, 100};
        return s;
    }
    // Answers the last measuring request: every range gets the box `line` gives it.
    void answer(const std::function<std::vector<Rect>(UTF16Range)>& line) {
        ASSERT_FALSE(answers.empty());
        std::vector<std::vector<Rect>> boxes;
        for (const auto& r : asked.back()) boxes.push_back(line(r));
        auto done = std::move(answers.back());
        answers.pop_back();
        done(boxes);
    }
    // 8 points a unit, on one line 20 high.
    static std::vector<Rect> oneLine(UTF16Range r) { return {Rect{10 + 8.0 * r.location, 40, 8.0 * r.length, 20}}; }

    std::vector<InlineFinding> findings;
    // The checkers answer when told (each answer with the findings of its time), not at once.
    bool holdFindings = false;
    std::vector<std::function<void()>> findingsWaiting;
    FieldNotes notes;
    ElementRef element = std::make_shared<AccessElement>("field");
    std::vector<std::vector<UTF16Range>> asked;
    std::vector<std::function<void(std::vector<std::vector<Rect>>)>> answers;
    std::optional<pid_t> front = 42;
    bool leaves = false;
    std::string typed;  // what the writer typed since the caret last moved
    // Written over the field: where, what, and whether the field took it.
    struct Write {
        int64_t at;
        std::string text;
        bool taken;
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> writes;
    std::vector<bool> cardUpAtWrite;  // a card or tip showed when each write was made
    std::set<int64_t> refuse;  // places the field never takes a change at
    int typeDuring = 0;        // the writer types during this write (1: the first)
    int64_t inputs = 0;
    std::vector<std::function<void()>> retries;
    std::vector<double> delays;  // of each piece of later work, in order
    int changes = 0;
    std::vector<ExternalMarks::Refusal> refusals;
    std::vector<std::string> chosen;  // findings let stand and notes done with, in order
    // Runs the waiting retries until none is left.
    void retryAll() {
        while (!retries.empty()) {
            auto work = std::move(retries.front());
            retries.erase(retries.begin());
            work();
        }
    }
    std::unique_ptr<ExternalMarks> marks;
};

}  // namespace

TEST(ExternalMarks, NearestTheCaretFirstAtMostFortyWithFixesAndTheLineEndMeasuredTogether) {
    MarksRig rig;
    // Distances to the caret (10): 3, 1, 1; the two at 1 keep the order they came in.
    rig.findings = {spellingFinding(13, 15), spellingFinding(11, 12), spellingFinding(9, 10), spellingFinding(-1, 2), spellingFinding(5, 5),
                    spellingFinding(18, 40)};
    rig.notes.enter(rig.element, 42);
    rig.notes.note("teh", "the", "");
    rig.marks->update(rig.source("the quick brown fox jumps", 10));
    ASSERT_EQ(rig.asked.size(), 1u);
    EXPECT_EQ(rig.asked[0], (std::vector<UTF16Range>{{11, 1}, {9, 1}, {13, 2}, {0, 3}, {24, 1}}))
        << "the findings, the fix, then the line's last character";

    MarksRig many;
    for (int i = 0; i < 45; ++i) many.findings.push_back(spellingFinding(i, i + 1));
    many.marks->update(many.source(std::string(50, 'a'), 0));
    ASSERT_EQ(many.asked.size(), 1u);
    EXPECT_EQ(many.asked[0].size(), 40u + 1u);
    many.answer(MarksRig::oneLine);
    EXPECT_EQ(many.marks->marks().size(), 40u);
    EXPECT_TRUE(many.marks->unplacedMarks().empty()) << "the five furthest are neither placed nor unplaced";
}

TEST(ExternalMarks, FindingsThatComeLaterCountOnlyForTheNewestRead) {
    MarksRig rig;
    rig.holdFindings = true;
    rig.findings = {spellingFinding(0, 3)};
    rig.marks->update(rig.source("abc def", 7));
    EXPECT_TRUE(rig.asked.empty()) << "nothing is measured before the checkers answer";
    rig.findings = {spellingFinding(4, 7)};
    rig.marks->update(rig.source("abc deg", 7));
    ASSERT_EQ(rig.findingsWaiting.size(), 2u);

    // The newer read's answer comes first and is measured; the older one's, after it, is dropped.
    rig.findingsWaiting[1]();
    ASSERT_EQ(rig.asked.size(), 1u);
    EXPECT_EQ(rig.asked[0], (std::vector<UTF16Range>{{4, 3}, {6, 1}}));
    rig.findingsWaiting[0]();
    EXPECT_EQ(rig.asked.size(), 1u);
    rig.answer(MarksRig::oneLine);
    ASSERT_EQ(rig.marks->marks().size(), 1u);
    EXPECT_EQ(rig.marks->marks()[0].words, "deg");

    // An answer after a hide is dropped too, and one after the marks are gone reaches nothing.
    rig.marks->update(rig.source("abc deg", 7));
    rig.marks->hide();
    rig.findingsWaiting[2]();
    EXPECT_EQ(rig.asked.size(), 1u);
    EXPECT_TRUE(rig.marks->marks().empty());
    rig.marks->update(rig.source("abc deg", 7));
    rig.marks.reset();
    rig.findingsWaiting[3]();
    EXPECT_EQ(rig.asked.size(), 1u);
}

TEST(ExternalMarks, OnlyUsableBoxesArePlaced) {
    struct Case {
        const char* name;
        Rect box;
        bool usable;
    };
    const std::optional<Rect> frame = Rect{100, 100, 200, 50};
    const Case cases[] = {
        {"inside", {110, 110, 30, 16}, true},
        {"2 points out of the frame", {98, 110, 30, 16}, true},
        {"3 points out of the frame", {97, 110, 30, 16}, false},
        {"4 points high", {110, 110, 30, 4}, false},
        {"161 points high", {110, 100, 30, 161}, false},
        {"narrower than a point", {110, 110, 0.5, 16}, false},
        {"not finite", {std::nan(""), 110, 30, 16}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ExternalMarks::usable(c.box, frame), c.usable) << c.name;
    EXPECT_TRUE(ExternalMarks::usable({5000, 5000, 30, 16}, std::nullopt)) << "no frame: anywhere";

    // A finding with one of its two line boxes 4 high is not placed at all.
    MarksRig rig;
    rig.findings = {spellingFinding(0, 3), spellingFinding(4, 7)};
    rig.marks->update(rig.source("abc def", 7));
    rig.answer([](UTF16Range r) {
        if (r.location == 0) return std::vector<Rect>{{10, 40, 24, 20}, {10, 60, 10, 4}};
        return MarksRig::oneLine(r);
    });
    ASSERT_EQ(rig.marks->marks().size(), 1u);
    EXPECT_EQ(rig.marks->marks()[0].words, "def");
    ASSERT_EQ(rig.marks->unplacedMarks().size(), 1u);
    EXPECT_EQ(rig.marks->unplacedMarks()[0].words, "abc");
    EXPECT_TRUE(rig.marks->unplacedMarks()[0].boxes.empty());
}

TEST(ExternalMarks, LateAnswersAreDroppedAndLeavingTheApplicationHides) {
    MarksRig rig;
    rig.findings = {spellingFinding(0, 3)};
    rig.marks->update(rig.source("teh cat", 7));
    rig.marks->hide();
    rig.answer(MarksRig::oneLine);
    EXPECT_TRUE(rig.marks->marks().empty()) << "hidden while measuring";
    EXPECT_FALSE(rig.marks->isShown());

    rig.marks->update(rig.source("teh cat", 7));
    rig.marks->update(rig.source("teh dog", 7));
    std::function<void(std::vector<std::vector<Rect>>)> first = std::move(rig.answers.front());
    rig.answers.erase(rig.answers.begin());
    first({{{10, 40, 24, 20}}, {{58, 40, 8, 20}}});
    EXPECT_TRUE(rig.marks->marks().empty()) << "an older read's answer";
    rig.answer(MarksRig::oneLine);
    ASSERT_EQ(rig.marks->marks().size(), 1u);
    EXPECT_EQ(rig.marks->source()->text, "teh dog");

    rig.front = 7;
    rig.marks->update(rig.source("teh dog", 7));
    rig.answer(MarksRig::oneLine);
    EXPECT_TRUE(rig.marks->marks().empty());
    EXPECT_FALSE(rig.marks->source().has_value()) << "the user left the field's application";

    MarksRig left;
    left.leaves = true;
    left.findings = {spellingFinding(0, 3)};
    left.marks->update(left.source("teh cat", 7));
    EXPECT_TRUE(left.asked.empty()) << "an application that checks its own spelling gets no marks";
    EXPECT_TRUE(left.marks->marks().empty());
}

TEST(ExternalMarks, LineEndIsTheLastVisibleCharacterOfTheCaretsLine) {
    struct Case {
        const char* name;
        std::u16string text;
        int64_t caret;
        std::optional<int64_t> end;
    };
    const Case cases[] = {
        {"one line", u"abc  ", 1, 2},
        {"the caret's line of three", u"one\ntwo  \nthree", 5, 6},
        {"a line of spaces", u"one\n   \nthree", 5, std::nullopt},
        {"a caret past the end", u"ab", 9, 1},
        {"an emoji last", u"a \U0001F600", 0, 3},
        {"empty", u"", 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ExternalMarks::lineEnd(c.text, c.caret), c.end) << c.name;
}

TEST(ExternalMarks, TextsOfNothingToShow) {
    using N = ExternalMarks::Nothing;
    EXPECT_EQ(ExternalMarks::nothingText(N::none, "Mail"), "Nothing fixed or noticed here");
    EXPECT_EQ(ExternalMarks::nothingText(N::appChecks, std::nullopt), "This app checks its own spelling");
    EXPECT_EQ(ExternalMarks::nothingText(N::appChecks, "Mail"), "Mail checks its own spelling");
    EXPECT_EQ(ExternalMarks::nothingText(N::codeApp, "Editor"), "Moxel doesn\u2019t check spelling in Editor");
    EXPECT_EQ(ExternalMarks::nothingText(N::codeApp, std::nullopt), "Moxel doesn\u2019t check spelling in code editors");
}

// The canvas reaches 8 beyond the boxes left and right, 4 above and 12 below, and draws a copper
// stroke just under each word, in a window the pointer passes through.
TEST(ExternalMarks, CanvasStandsAroundTheWordsAndDrawsUnderThem) {
    EXPECT_EQ(ExternalMarks::layout({}), ExternalMarks::Layout{});
    EXPECT_EQ(ExternalMarks::layout({{100, 200, 40, 16}, {300, 220, 20, 16}}),
              (ExternalMarks::Layout{{92, 196, 236, 52}, {{8, 4, 40, 16}, {208, 24, 20, 16}}}));

    MarksRig rig;
    kittest::Messages messages;
    rig.findings = {spellingFinding(4, 7)};
    rig.marks->update(rig.source("the cta sat", 11));
    rig.answer(MarksRig::oneLine);
    ASSERT_TRUE(rig.marks->isShown());
    auto* window = rig.marks->window();
    EXPECT_EQ(window->geometry(), QRect(34, 36, 40, 36));
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowTransparentForInput));
    kittest::settle();
    QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128 || c.red() < c.blue() + 40) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "no stroke drawn";
    EXPECT_NEAR(left, 8, 2);
    EXPECT_NEAR(right, 32, 3);
    EXPECT_GE(top, 4 + 20 - 2) << "under the word's box";
    EXPECT_LE(bottom, 4 + 20 + 6);
    EXPECT_EQ(viewWarnings(messages), "");

    rig.marks->hide();
    EXPECT_FALSE(rig.marks->isShown());
}

// Grammar findings are marked with a dashed stroke, the others with a whole one: along the
// stroke under a grammar finding some columns stay empty.
TEST(ExternalMarks, GrammarIsMarkedWithDashes) {
    MarksRig rig;
    rig.findings = {InlineFinding::make(InlineFinding::Kind::grammar, 0, 7, "", {"fix"}, std::nullopt, true, true,
                                        std::nullopt),
                    spellingFinding(8, 15)};
    rig.marks->update(rig.source("the dgo cta sat", 15));
    rig.answer(MarksRig::oneLine);  // the grammar finding at x 10..66, the spelling one at 74..130
    ASSERT_EQ(rig.marks->marks().size(), 2u);
    kittest::settle();
    const QImage image = rig.marks->window()->grabWindow();
    // Columns of a word's stroke with no copper pixel under the box, between its two ends.
    auto emptyColumns = [&](int left, int right) {
        int empty = 0;
        for (int x = left + 3; x < right - 3; ++x) {
            bool inked = false;
            for (int y = 4 + 20 - 2; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                inked = inked || (c.alpha() >= 128 && c.red() > c.blue() + 40);
            }
            if (!inked) ++empty;
        }
        return empty;
    };
    EXPECT_GT(emptyColumns(10 - 2, 66 - 2), 8) << "gaps between the dashes";
    EXPECT_EQ(emptyColumns(74 - 2, 130 - 2), 0) << "a whole stroke";
}

// The finding whose card or tip is open is lit on the marks canvas: a light behind its words,
// reaching above the word's box, and behind no other finding; it goes when the card closes.
// Without a compositor the light is a copper outline the window is cut to; with one, a tint.
TEST(ExternalMarks, TheMarkWhoseCardIsOpenIsLit) {
    MarksRig rig;
    kittest::Messages messages;
    rig.findings = {spellingFinding(4, 7, "dog"), spellingFinding(8, 11, "cat")};
    rig.marks->update(rig.source("the dgo cta sat", 15));
    rig.answer(MarksRig::oneLine);  // "dgo" at x 42..66, "cta" at 74..98, both y 40..60
    ASSERT_EQ(rig.marks->marks().size(), 2u);
    auto* window = rig.marks->window();
    ASSERT_TRUE(window && window->rootObject());
    // The canvas starts 8 left of the first word and 4 above the line.
    const QRect dgo(42 - 34, 4, 24, 20), cta(74 - 34, 4, 24, 20);
    // Copper pixels in the upper part of a word's box, above where its stroke is drawn: full
    // copper (an outline), or a faint tint of it.
    enum Ink { full, faint };
    auto litPixels = [&](const QRect& word, Ink ink) {
        kittest::settle();
        QImage image = window->grabWindow();
        int found = 0;
        for (int y = word.top() - 2; y < word.top() + 12; ++y)
            for (int x = word.left() - 3; x < word.right() + 3; ++x) {
                QColor c = image.pixelColor(x, y);
                const int copper = c.alpha() >= 128 ? c.red() - c.blue() : 0;
                if (ink == full ? copper > 60 : (copper > 8 && copper <= 60)) ++found;
            }
        return found;
    };
    auto lit = [&] { return window->rootObject()->property("lit").toString().toStdString(); };
    EXPECT_EQ(lit(), "");
    EXPECT_EQ(litPixels(dgo, full) + litPixels(cta, full), 0) << "no card, no light";
    EXPECT_FALSE(rig.marks->litMark());

    const auto& marks = rig.marks->marks();
    auto second = std::find_if(marks.begin(), marks.end(), [](const auto& m) { return m.words == "cta"; });
    ASSERT_NE(second, marks.end());
    rig.marks->openCard(*second);
    ASSERT_TRUE(rig.marks->markPanel().isShowing());
    EXPECT_EQ(lit(), "spelling:8:11");
    EXPECT_GT(litPixels(cta, full), 20) << "the outline around the lit word";
    EXPECT_EQ(litPixels(dgo, full), 0) << "the other finding stays unlit";
    EXPECT_TRUE(window->mask().contains(QPoint(cta.left() - 3, cta.top() + 8))) << "the window is cut to the light";

    // The light lies behind the capitals: above the stroke, from 3 left of the word to 3 right.
    const Rect light = ExternalMarks::lightBehind(Rect{40, 4, 24, 20});
    EXPECT_DOUBLE_EQ(light.x, 37);
    EXPECT_DOUBLE_EQ(light.width, 30);
    EXPECT_LT(light.minY(), 4 + 20 - 0.22 * 20 - 8) << "reaches over the capitals";
    EXPECT_NEAR(light.maxY(), 4 + 20 - 0.22 * 20 + 6, 0.01) << "6 below the baseline";

    // With a compositor the light is a soft tint, the text readable through it.
    window->rootObject()->setProperty("shaped", false);
    EXPECT_EQ(litPixels(cta, full), 0) << "no hard outline";
    EXPECT_GT(litPixels(cta, faint), 100) << "a tint behind the word";
    window->rootObject()->setProperty("shaped", true);

    rig.marks->closeCard();
    EXPECT_EQ(lit(), "");
    EXPECT_EQ(litPixels(cta, full), 0) << "the light goes with the card";

    rig.marks->update(rig.source("the dgo cta sat", 5));
    rig.answer(MarksRig::oneLine);
    rig.marks->tipIfInMark();  // the caret in "dgo"
    ASSERT_TRUE(rig.marks->tipShown());
    EXPECT_EQ(lit(), "spelling:4:7") << "a tip lights its word too";
    EXPECT_EQ(viewWarnings(messages), "");
}

// Lit: a light behind each finding and fix, the typed word above each fix; the window reaches 14
// beyond the boxes on the sides, 40 above and 8 below; the lights go when the key is let go.
TEST(ExternalMarks, LitNotesShowWhatWasFixedAndMarked) {
    MarksRig rig;  // the application first: the lights measure a font
    EXPECT_EQ(ExternalMarks::lights({}, {}), ExternalMarks::Lights{});
    ExternalMarks::Fixed fix{FixNote{1, "teh", "the", ""}, {0, 3}, {Rect{100, 200, 40, 16}}};
    auto laid = ExternalMarks::lights({fix}, {});
    EXPECT_EQ(laid.frame, (Rect{86, 160, 68, 64}));
    ASSERT_EQ(laid.lights.size(), 1u);
    EXPECT_TRUE(laid.lights[0].fixed);
    EXPECT_DOUBLE_EQ(laid.lights[0].rect.x, 14 - 3);
    EXPECT_DOUBLE_EQ(laid.lights[0].rect.width, 46);
    EXPECT_LT(laid.lights[0].rect.minY(), 40) << "reaches above the word's box";
    EXPECT_GT(laid.lights[0].rect.maxY(), 40 + 16 - 0.22 * 16) << "below its baseline";
    ASSERT_EQ(laid.labels.size(), 1u);
    EXPECT_EQ(laid.labels[0], (ExternalMarks::Lights::Label{"teh", {8, 12}}));

    kittest::Messages messages;
    rig.findings = {spellingFinding(4, 7)};
    rig.notes.enter(rig.element, 42);
    rig.notes.note("teh", "the", "");
    rig.marks->light(true);
    rig.marks->update(rig.source("the cta sat", 11));
    rig.answer(MarksRig::oneLine);
    ASSERT_TRUE(rig.marks->lightsShown()) << rig.marks->isLit() << " " << rig.marks->fixed().size() << " "
                                          << rig.marks->marks().size() << " " << rig.marks->unplacedFixed().size();
    kittest::settle();
    QQuickItem* root = rig.marks->lightsWindow()->rootObject();
    ASSERT_TRUE(root);
    std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == "typedWord") return child;
            if (QQuickItem* found = find(child)) return found;
        }
        return nullptr;
    };
    QQuickItem* typed = find(root);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->property("text").toString(), "teh");
    EXPECT_EQ(viewWarnings(messages), "");

    rig.marks->light(false);
    EXPECT_FALSE(rig.marks->lightsShown());
    EXPECT_TRUE(rig.marks->isShown()) << "the marks stay";
    rig.marks->light(true);
    EXPECT_TRUE(rig.marks->lightsShown());
    rig.marks->hide();
    EXPECT_FALSE(rig.marks->lightsShown());
    EXPECT_FALSE(rig.marks->isLit());
}

// A note chosen in the notes list is spotlighted: outside the lit state only it is lit, drawn
// stronger ("hot"); letting go of the show key keeps it; a row that is no single note, or
// hiding the marks, takes the spotlight away.
TEST(ExternalMarks, TheSpotlightedNoteIsLitAloneAndDrawnStronger) {
    MarksRig rig;
    ExternalMarks::Fixed fix{FixNote{7, "teh", "the", ""}, {0, 3}, {Rect{100, 200, 40, 16}}};
    ExternalMarks::Mark mark;
    mark.finding = spellingFinding(4, 7);
    mark.boxes = {Rect{150, 200, 30, 16}};
    auto laid = ExternalMarks::lights({fix}, {mark}, std::string("fix-7"));
    ASSERT_EQ(laid.lights.size(), 2u);
    EXPECT_FALSE(laid.lights[0].hot) << "the finding";
    EXPECT_TRUE(laid.lights[1].hot) << "the fix";
    laid = ExternalMarks::lights({fix}, {mark}, mark.finding.id());
    EXPECT_TRUE(laid.lights[0].hot);
    EXPECT_FALSE(laid.lights[1].hot);

    kittest::Messages messages;
    rig.findings = {spellingFinding(4, 7), spellingFinding(8, 11)};
    rig.marks->update(rig.source("the cta sta", 11));
    rig.answer(MarksRig::oneLine);
    ASSERT_EQ(rig.marks->marks().size(), 2u);
    EXPECT_FALSE(rig.marks->lightsShown());
    auto shown = [&] {
        std::vector<std::pair<double, bool>> out;  // each light's left edge and hot flag
        if (!rig.marks->lightsShown()) return out;
        kittest::settle();
        for (const QVariant& v : rig.marks->lightsWindow()->rootObject()->property("lights").toList()) {
            QVariantMap light = v.toMap();
            out.emplace_back(light["x"].toDouble(), light["hot"].toBool());
        }
        return out;
    };

    const std::string second = rig.marks->marks()[1].finding.id();
    rig.marks->spotlight(second);
    auto alone = shown();
    ASSERT_EQ(alone.size(), 1u) << "only the spotlighted note is lit";
    EXPECT_TRUE(alone[0].second);
    rig.marks->light(true);
    auto all = shown();
    ASSERT_EQ(all.size(), 2u) << "lit: every note";
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& l) { return l.second; }), 1);
    rig.marks->light(false);
    EXPECT_EQ(shown().size(), 1u) << "letting go keeps the spotlighted note lit";
    rig.marks->update(rig.source("the cta sta", 11));
    rig.answer(MarksRig::oneLine);
    EXPECT_EQ(shown().size(), 1u) << "and a fresh read lights it again";
    EXPECT_EQ(viewWarnings(messages), "");

    rig.marks->spotlight(std::nullopt);
    EXPECT_FALSE(rig.marks->lightsShown());
    rig.marks->spotlight(second);
    rig.marks->hide();
    EXPECT_FALSE(rig.marks->spotlighted());
    EXPECT_FALSE(rig.marks->lightsShown());
}

// The notes rows by place, fixes before findings at the same place, "All n typos" first when two
// or more can be fixed; the count pill's text; the pill at the line's end while lit.
TEST(ExternalMarks, NoteRowsCountAndPill) {
    MarksRig rig;
    rig.findings = {spellingFinding(8, 11, "cat"), spellingFinding(12, 15, "sat"),
                    InlineFinding::make(InlineFinding::Kind::grammar, 0, 3, "", {}, std::nullopt, false, true, std::nullopt)};
    rig.notes.enter(rig.element, 42);
    rig.notes.note("teh", "the", "");
    MarkSource source = rig.source("the dog cta sta", 15);
    source.fieldCaret = 15;
    rig.marks->update(source);
    rig.answer(MarksRig::oneLine);
    using K = ExternalMarks::NoteRow::Kind;
    auto rows = rig.marks->noteRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (ExternalMarks::NoteRow{"all", K::all, "All 2 typos", "Fix all"}));
    EXPECT_EQ(rows[1].kind, K::fixed) << "a fix before a finding at the same place";
    EXPECT_EQ(rows[1].words, "teh \u2192 the");
    EXPECT_EQ(rows[1].action, "Put back");
    EXPECT_EQ(rows[2], (ExternalMarks::NoteRow{"grammar:0:3", K::grammar, "the", "Ignore"}));
    EXPECT_EQ(rows[3], (ExternalMarks::NoteRow{"spelling:8:11", K::spelling, "cta \u2192 cat", "Fix"}));
    EXPECT_EQ(rows[4].id, "spelling:12:15");
    EXPECT_EQ(rig.marks->countText(), std::optional<std::string>("1 fixed \u00B7 3 to check"));

    EXPECT_FALSE(rig.marks->pillShown()) << "only while lit";
    rig.marks->light(true);
    ASSERT_TRUE(rig.marks->pillShown());
    // The line ends with "sta" at 14: its box is 122..130, 40..60 high.
    QRect g = rig.marks->pillWindow()->geometry();
    EXPECT_EQ(g.x(), 130 + 14 - 30);
    EXPECT_EQ(g.y() + 12 + 12, 50) << "the pill's face is centred on the line's last character";
    rig.marks->light(false);
    EXPECT_FALSE(rig.marks->pillShown());

    MarksRig empty;
    EXPECT_EQ(empty.marks->countText(), std::nullopt);
    EXPECT_TRUE(empty.marks->noteRows().empty());
}

// The input shape a panel was given last, in place of the desktop's for one test.
struct PillPointerShape final : InputShape {
    PillPointerShape() : before(SuggestionPanel::inputShape()) {}
    void set(QWindow& window, const QRegion& area) override {
        shaped = &window;
        this->area = area;
    }
    QWindow* shaped = nullptr;
    QRegion area;
    std::shared_ptr<InputShape> before;
};

// While lit, the count pill's window takes the pointer on its capsule only: its shadow's margins
// and the corners beside the capsule's round ends let clicks through to the window beneath. The
// window and the area are those of the capsule as the count reads when it is shown, and follow
// it when the count grows.
TEST(ExternalMarks, PillTakesThePointerOnItsCapsuleOnly) {
    auto shape = std::make_shared<PillPointerShape>();
    SuggestionPanel::setInputShape(shape);
    struct Restore {
        std::shared_ptr<InputShape> before;
        ~Restore() { SuggestionPanel::setInputShape(before); }
    } restore{shape->before};

    MarksRig rig;
    rig.findings = {spellingFinding(8, 11, "cat")};
    MarkSource source = rig.source("the dog cta", 11);
    source.fieldCaret = 11;
    rig.marks->update(source);
    rig.answer(MarksRig::oneLine);
    rig.marks->light(true);
    ASSERT_TRUE(rig.marks->pillShown());
    ASSERT_EQ(shape->shaped, rig.marks->pillWindow()) << "the pill's own window is shaped";
    auto* face = rig.marks->pillWindow()->rootObject()->findChild<QQuickItem*>(QStringLiteral("pillFace"));
    ASSERT_TRUE(face);
    auto faceRect = [&] { return QRectF(face->x(), face->y(), face->width(), face->height()); };
    const QRectF f = faceRect();
    ASSERT_GT(f.width(), f.height()) << "a capsule, wider than high";
    auto* text = rig.marks->pillWindow()->rootObject()->findChild<QQuickItem*>(QStringLiteral("pillText"));
    ASSERT_TRUE(text);
    EXPECT_GE(f.width(), text->implicitWidth() + 20) << "the capsule holds the count as it reads now";
    const QSize window = rig.marks->pillWindow()->size();
    EXPECT_EQ(window.width(), int(std::ceil(30 + f.width() + 30))) << "the window holds the capsule and its margins";

    struct Point {
        const char* where;
        QPointF at;
        bool takes;
    };
    const double midY = f.center().y();
    const Point points[] = {
        {"the capsule's middle", f.center(), true},
        {"inside the left round end", {f.left() + 3, midY}, true},
        {"inside the right round end", {f.right() - 3, midY}, true},
        {"the left margin", {f.left() / 2, midY}, false},
        {"the right margin", {(f.right() + window.width()) / 2, midY}, false},
        {"above the capsule", {f.center().x(), f.top() / 2}, false},
        {"the shadow below", {f.center().x(), f.bottom() + 20}, false},
        {"the corner beside the left round end", {f.left() + 1, f.top() + 1}, false},
        {"the corner beside the right round end", {f.right() - 2, f.bottom() - 2}, false},
    };
    for (const Point& p : points)
        EXPECT_EQ(shape->area.contains(p.at.toPoint()), p.takes) << p.where;

    // A fix noted too: a longer count ("1 fixed · 1 to check"), a wider capsule, the area with it.
    rig.notes.enter(rig.element, 42);
    rig.notes.note("teh", "the", "");
    rig.marks->update(source);
    rig.answer(MarksRig::oneLine);
    const QRectF wider = faceRect();
    ASSERT_GT(wider.width(), f.width()) << "the count's text grew";
    EXPECT_EQ(rig.marks->pillWindow()->width(), int(std::ceil(30 + wider.width() + 30)));
    const QRect bounds = shape->area.boundingRect();
    EXPECT_NEAR(bounds.left(), wider.left(), 1);
    EXPECT_NEAR(bounds.right() + 1, wider.right(), 1);
    EXPECT_NEAR(bounds.top(), wider.top(), 1);
    EXPECT_NEAR(bounds.bottom() + 1, wider.bottom(), 1);
    EXPECT_TRUE(shape->area.contains(QPointF(wider.right() - 3, wider.center().y()).toPoint())) << "the grown right end";
}

// Lit notes of which none can be placed are told once a lit period (the model opens the list in
// their stead); not when unlit or when anything is placed; lighting again, or a hide, tells anew.
TEST(ExternalMarks, NotesThatCannotBePlacedAreToldOnceALitPeriod) {
    MarksRig rig;
    int told = 0;
    bool putOut = false;  // the owner puts the lights out when told
    rig.marks->onNoPositions = [&] {
        ++told;
        if (putOut) rig.marks->light(false);
    };
    rig.findings = {spellingFinding(4, 7, "cat")};
    auto read = [&](const std::function<std::vector<Rect>(UTF16Range)>& line) {
        rig.marks->update(rig.source("the cta", 7));
        rig.answer(line);
    };
    auto nowhere = [](UTF16Range) { return std::vector<Rect>{}; };
    // Nothing measured but the end of the line.
    auto lineOnly = [](UTF16Range r) { return r.length == 1 ? MarksRig::oneLine(r) : std::vector<Rect>{}; };

    read(nowhere);
    EXPECT_EQ(told, 0) << "not lit";
    rig.marks->light(true);
    read(MarksRig::oneLine);
    EXPECT_EQ(told, 0) << "the mark was placed";
    read(lineOnly);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(rig.marks->pillShown()) << "still lit after telling: the pill counts the notes";
    read(lineOnly);
    EXPECT_EQ(told, 1) << "once a lit period";

    rig.marks->light(false);
    rig.marks->light(true);
    read(lineOnly);
    EXPECT_EQ(told, 2) << "a new lit period";

    rig.marks->hide();
    rig.marks->light(true);
    putOut = true;
    read(lineOnly);
    EXPECT_EQ(told, 3) << "a hide ends the period";
    EXPECT_FALSE(rig.marks->isLit());
    EXPECT_FALSE(rig.marks->pillShown()) << "put out when told: no pill";

    // Nothing to tell: the field has no notes at all.
    rig.findings.clear();
    rig.marks->light(true);
    rig.marks->update(rig.source("the cat", 7));
    EXPECT_EQ(told, 3);
}

// Lit, a field without marks says why beside the character before the caret; the same sentence
// is announced once; marks placed take the note away.
namespace {

// The desktop's name of org.example.mail, or none.
class NamedApps final : public AppDirectory {
public:
    explicit NamedApps(std::optional<std::string> name) : name_(std::move(name)) {}
    std::optional<std::string> name(const std::string& id) const override {
        return id == "org.example.mail" ? name_ : std::nullopt;
    }

private:
    std::optional<std::string> name_;
};

}  // namespace

TEST(ExternalMarks, NothingToShowIsSaidBesideTheCaretWhileLit) {
    MarksRig rig;
    RecordingAnnouncer announcer;
    rig.marks->setAnnouncer(&announcer);
    rig.marks->update(rig.source("all good here", 8));
    EXPECT_TRUE(rig.asked.empty()) << "not lit: nothing is measured or said";
    EXPECT_FALSE(rig.marks->nothingShown());

    rig.marks->light(true);
    rig.marks->update(rig.source("all good here", 8));
    ASSERT_EQ(rig.asked.size(), 1u);
    EXPECT_EQ(rig.asked[0], (std::vector<UTF16Range>{{7, 1}})) << "the 'd' before the caret";
    rig.answer(MarksRig::oneLine);
    EXPECT_EQ(rig.marks->nothingShown(), std::optional<std::string>("Nothing fixed or noticed here"));
    ASSERT_TRUE(rig.marks->nothingWindow());
    // Under the caret: the right edge of 'd' (10 + 8 * 8), the line 40..60.
    EXPECT_EQ(rig.marks->nothingWindow()->geometry().topLeft(), QPoint(74 - 30, 60 + 4 - 12));
    rig.marks->update(rig.source("all good here", 8));
    rig.answer(MarksRig::oneLine);
    EXPECT_EQ(announcer.said(), QStringList{"Nothing fixed or noticed here"}) << "said once";

    // The application is named as the desktop names it, never by its identifier.
    struct Named {
        std::optional<std::string> name;  // the desktop's name for org.example.mail
        std::string said;
    };
    const std::vector<Named> named = {
        {std::string("Mail"), "Mail checks its own spelling"},
        {std::nullopt, "This app checks its own spelling"},
    };
    rig.leaves = true;
    auto saved = Platform::apps();
    for (const auto& n : named) {
        Platform::setApps(std::make_shared<NamedApps>(n.name));
        rig.marks->update(rig.source("all good here", 8));
        rig.answer(MarksRig::oneLine);
        EXPECT_EQ(rig.marks->nothingShown(), std::optional<std::string>(n.said));
    }
    Platform::setApps(saved);
    EXPECT_EQ(announcer.said().size(), 3);

    rig.leaves = false;
    rig.findings = {spellingFinding(4, 8)};
    rig.marks->update(rig.source("all good here", 8));
    rig.answer(MarksRig::oneLine);
    EXPECT_FALSE(rig.marks->nothingShown()) << "marks placed take the note away";
    rig.marks->light(false);
    EXPECT_FALSE(rig.marks->nothingWindow()->isVisible());
}

// The caret the last read for a suggestion found in the field's application places the note;
// only a caret of no height, or none known, is measured in the text.
TEST(ExternalMarks, NothingNoteStandsAtTheCaretLastReadThere) {
    struct Case {
        const char* name;
        std::optional<Rect> known;
        std::size_t measured;
        QPoint at;
    };
    for (const Case& c : {Case{"a caret known", Rect{300, 100, 2, 18}, 0, QPoint(300 - 30, 118 + 4 - 12)},
                          Case{"a caret of no height", Rect{300, 100, 2, 0}, 1, QPoint(74 - 30, 60 + 4 - 12)},
                          Case{"no caret known", std::nullopt, 1, QPoint(74 - 30, 60 + 4 - 12)}}) {
        SCOPED_TRACE(c.name);
        MarksRig rig;
        RecordingAnnouncer announcer;
        rig.marks->setAnnouncer(&announcer);
        rig.marks->knownCaret = [&c](const MarkSource&) { return c.known; };
        rig.marks->light(true);
        rig.marks->update(rig.source("all good here", 8));
        EXPECT_EQ(rig.asked.size(), c.measured);
        if (!rig.asked.empty()) rig.answer(MarksRig::oneLine);
        EXPECT_EQ(rig.marks->nothingShown(), std::optional<std::string>("Nothing fixed or noticed here"));
        ASSERT_TRUE(rig.marks->nothingWindow());
        EXPECT_EQ(rig.marks->nothingWindow()->geometry().topLeft(), c.at);
    }
}

// The nothing note stands under the caret, above it where the screen ends below, and never
// past the screen's sides; without a caret it is not shown.
TEST(ExternalMarks, NothingNoteIsPlacedLikeACard) {
    MarksRig rig;
    RecordingAnnouncer announcer;
    rig.marks->setAnnouncer(&announcer);
    rig.marks->light(true);
    auto screen = Screens::qt()->at({100, 100});
    ASSERT_TRUE(screen);
    const Rect V = screen->visible;
    rig.marks->showNothing("Nothing fixed or noticed here", Rect{100, 100, 1, 18});
    ASSERT_TRUE(rig.marks->nothingWindow());
    const QSize size = rig.marks->nothingWindow()->geometry().size();
    const double face = size.height() - 52, wide = size.width() - 60;
    struct Case {
        const char* what;
        Rect caret;
        std::optional<QPoint> at;  // the window's top left, or not shown
    };
    const std::vector<Case> cases = {
        {"under the caret", {100, 100, 1, 18}, QPoint(100 - 30, 118 + 4 - 12)},
        {"above it at the screen's foot", {100, V.maxY() - 20, 1, 18},
         QPoint(100 - 30, int(std::floor(V.maxY() - 20 - 4 - face - 12)))},
        {"in from the screen's right side", {V.maxX() - 5, 100, 1, 18},
         QPoint(int(std::floor(V.maxX() - wide - 4 - 30)), 118 + 4 - 12)},
        {"no caret", {0, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        rig.marks->hide();
        rig.marks->light(true);
        rig.marks->showNothing("Nothing fixed or noticed here", c.caret);
        EXPECT_EQ(rig.marks->nothingWindow()->isVisible(), c.at.has_value()) << c.what;
        EXPECT_EQ(rig.marks->nothingShown().has_value(), c.at.has_value()) << c.what;
        if (c.at) EXPECT_EQ(rig.marks->nothingWindow()->geometry().topLeft(), *c.at) << c.what;
    }
}

namespace {

// A field with typos at 3, 17 and 40 (each three letters, each with a fix), read and placed.
void readThreeTypos(MarksRig& rig) {
    rig.findings = {spellingFinding(3, 6, "AAA"), spellingFinding(40, 43, "CCC"), spellingFinding(17, 20, "BBB")};
    MarkSource source = rig.source(std::string(50, 'x'), 50);
    source.fieldCaret = 50;
    rig.marks->update(source);
    rig.answer(MarksRig::oneLine);
}

}  // namespace

// Fix all works from the end of the text back, so each change lies before the ones made; a mark
// the field will not take is tried three times; a refusal is told only when nothing was fixed.
TEST(ExternalMarks, FixAllFromTheEndBackStoppingAtWhatIsNotTaken) {
    using W = MarksRig::Write;
    using R = ExternalMarks::Refusal;
    struct Case {
        const char* name;
        std::set<int64_t> refuse;
        int typeDuring;
        std::vector<W> writes;
        std::vector<R> refusals;
    };
    const std::vector<Case> cases = {
        {"all taken", {}, 0, {{40, "CCC", true}, {17, "BBB", true}, {3, "AAA", true}}, {}},
        {"the second never taken: the first stays, nothing told",
         {17},
         0,
         {{40, "CCC", true}, {17, "BBB", false}, {17, "BBB", false}, {17, "BBB", false}},
         {}},
        {"the first never taken", {40}, 0, {{40, "CCC", false}, {40, "CCC", false}, {40, "CCC", false}}, {R::notTaken}},
        {"typed on during the first", {}, 1, {{40, "CCC", false}}, {R::typedOn}},
        {"typed on after a fix: silent", {}, 2, {{40, "CCC", true}, {17, "BBB", false}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarksRig rig;
        readThreeTypos(rig);
        rig.marks->light(true);
        rig.refuse = c.refuse;
        rig.typeDuring = c.typeDuring;
        ASSERT_TRUE(rig.marks->fixAll());
        rig.retryAll();
        EXPECT_EQ(rig.writes, c.writes);
        EXPECT_EQ(rig.refusals, c.refusals);
        EXPECT_FALSE(rig.marks->fixingAll());
        EXPECT_EQ(rig.changes, 1) << "the field is read again once, at the end";
        EXPECT_TRUE(rig.marks->marks().empty()) << "the old read's marks are gone";
        EXPECT_TRUE(rig.marks->isLit()) << "still lit";
    }
}

TEST(ExternalMarks, FixAllNeedsTheFieldInFrontAndSomethingToFix) {
    MarksRig rig;
    EXPECT_FALSE(rig.marks->fixAll()) << "no field read";
    readThreeTypos(rig);
    rig.front = 7;
    EXPECT_FALSE(rig.marks->fixAll());
    EXPECT_TRUE(rig.writes.empty());
    EXPECT_TRUE(rig.refusals.empty());

    // One fixable typo: no "all" row, but fix all still fixes it.
    MarksRig one;
    one.findings = {spellingFinding(3, 6, "AAA")};
    MarkSource source = one.source("xxx yyy", 7);
    one.marks->update(source);
    one.answer(MarksRig::oneLine);
    EXPECT_EQ(one.marks->noteRows().front().kind, ExternalMarks::NoteRow::Kind::spelling);
    one.marks->openCard(one.marks->marks().front());
    ASSERT_TRUE(one.marks->markPanel().shown()) << "the typo's card is up";
    ASSERT_TRUE(one.marks->fixAll());
    EXPECT_EQ(one.writes, (std::vector<MarksRig::Write>{{3, "AAA", true}}));
    EXPECT_EQ(one.cardUpAtWrite, std::vector<bool>{false}) << "the card went before the words changed";
}

// A row runs by its id: all typos, a fix put back (the typed word over the fixed one), a finding
// fixed, a finding without a fix ignored and its mark taken away; an unknown id does nothing.
TEST(ExternalMarks, NoteRowsRun) {
    using K = ExternalMarks::NoteRow::Kind;
    MarksRig rig;
    rig.findings = {spellingFinding(8, 11, "cat"),
                    InlineFinding::make(InlineFinding::Kind::grammar, 12, 15, "", {}, std::nullopt, false, true, std::nullopt)};
    rig.notes.enter(rig.element, 42);
    rig.notes.note("teh", "the", "");
    MarkSource source = rig.source("the dog cta sta", 15);
    source.fieldCaret = 15;
    auto read = [&] {
        rig.marks->update(source);
        rig.answer(MarksRig::oneLine);
    };

    read();
    rig.marks->run({"nothing-here", K::spelling, "", "Fix"});
    EXPECT_TRUE(rig.writes.empty());
    EXPECT_EQ(rig.changes, 0);

    auto rows = rig.marks->noteRows();
    ASSERT_EQ(rows.size(), 3u);
    rig.marks->run(rows[0]);  // the fix
    EXPECT_EQ(rig.writes, (std::vector<MarksRig::Write>{{0, "teh", true}}));
    EXPECT_EQ(rig.changes, 1);
    EXPECT_EQ(rig.chosen, std::vector<std::string>{"forget teh"}) << "a fix put back is done with";

    read();
    rig.marks->run(rig.marks->noteRows()[1]);  // cta → cat
    EXPECT_EQ(rig.writes.back(), (MarksRig::Write{8, "cat", true}));
    EXPECT_EQ(rig.changes, 2);

    read();
    rig.refuse = {8};
    rig.marks->run(rig.marks->noteRows()[1]);
    EXPECT_EQ(rig.refusals, (std::vector<ExternalMarks::Refusal>{ExternalMarks::Refusal::notTaken}));
    EXPECT_TRUE(rig.marks->marks().empty()) << "a change not made empties the marks too";
    EXPECT_EQ(rig.changes, 3) << "and the field is read again";

    read();
    auto grammar = rig.marks->noteRows()[2];
    ASSERT_EQ(grammar.action, "Ignore");
    std::size_t written = rig.writes.size();
    rig.marks->run(grammar);
    EXPECT_EQ(rig.writes.size(), written) << "ignoring writes nothing";
    EXPECT_EQ(rig.chosen, (std::vector<std::string>{"forget teh", "ignore grammar:12:15 sta"}));
    EXPECT_EQ(rig.marks->marks().size(), 1u);
    EXPECT_EQ(rig.changes, 4) << "the field is read again";

    // Ignoring the last mark takes the canvas away rather than leave an empty window.
    rig.refuse.clear();
    rig.findings = {InlineFinding::make(InlineFinding::Kind::grammar, 12, 15, "", {}, std::nullopt, false, true,
                                        std::nullopt)};
    rig.notes.leave();
    read();
    ASSERT_TRUE(rig.marks->isShown());
    rig.marks->run(rig.marks->noteRows()[0]);
    EXPECT_TRUE(rig.marks->marks().empty());
    EXPECT_FALSE(rig.marks->isShown());
    EXPECT_FALSE(rig.marks->watchingPointer());
}

// Hovering: the pointer counts on a mark 2 beside it and up to 6 below; a card opens half a
// second after it comes to rest (moving within the mark changes nothing) and goes 0.35 s after
// it has left both the mark and the card; coming back in time keeps it.
TEST(ExternalMarksHover, CardOpensAfterRestingAndClosesAfterLeaving) {
    MarksRig rig;
    rig.findings = {spellingFinding(8, 11, "cat")};
    rig.marks->update(rig.source("the dog cta sta", 15));
    rig.answer(MarksRig::oneLine);  // "cta" at x 74..98, y 40..60
    ASSERT_EQ(rig.marks->marks().size(), 1u);
    EXPECT_TRUE(rig.marks->watchingPointer());

    struct Hit {
        Point at;
        bool on;
    };
    for (const Hit& h : std::vector<Hit>{{{80, 50}, true}, {{80, 65}, true}, {{80, 67}, false}, {{71, 50}, false},
                                         {{73, 50}, true}, {{99.5, 39}, true}, {{101, 50}, false}})
        EXPECT_EQ(rig.marks->mark(h.at).has_value(), h.on) << h.at.x << "," << h.at.y;

    MarkPanel& panel = rig.marks->markPanel();
    rig.marks->pointer(Point{80, 50});
    ASSERT_EQ(rig.delays, std::vector<double>{0.5});
    rig.marks->pointer(Point{90, 55});  // the same mark
    EXPECT_EQ(rig.retries.size(), 1u) << "no second wait";
    rig.retryAll();
    ASSERT_TRUE(panel.shown());
    EXPECT_TRUE(panel.shown()->kind == MarkPanel::Kind::card(false));
    EXPECT_TRUE(panel.isShowing());

    rig.marks->pointer(Point{400, 90});  // off the mark
    rig.marks->pointer(Point{80, 50});   // back within the wait
    rig.retryAll();
    EXPECT_TRUE(panel.isShowing()) << "back in time";

    rig.marks->pointer(Point{400, 90});
    panel.pointer(true);  // onto the card
    rig.retryAll();
    EXPECT_TRUE(panel.isShowing()) << "the pointer is on the card";
    panel.pointer(false);
    ASSERT_FALSE(rig.delays.empty());
    EXPECT_DOUBLE_EQ(rig.delays.back(), 0.35);
    rig.retryAll();
    EXPECT_FALSE(panel.isShowing());
    EXPECT_FALSE(panel.shown());

    rig.marks->pointer(Point{80, 50});
    rig.front = 7;  // another application came to the front meanwhile
    rig.retryAll();
    EXPECT_FALSE(panel.shown());
}

// Fixes are hovered only while the notes are lit, and then their card opens at once.
TEST(ExternalMarksHover, FixesWhileLitOpenAtOnce) {
    MarksRig rig;
    rig.notes.enter(rig.element, 42);
    rig.notes.note("teh", "the", "");
    rig.marks->update(rig.source("the dog", 7));
    rig.answer(MarksRig::oneLine);  // the fix at x 10..34
    ASSERT_EQ(rig.marks->fixed().size(), 1u);
    rig.marks->pointer(Point{20, 50});
    EXPECT_FALSE(rig.marks->hovered());
    EXPECT_TRUE(rig.retries.empty());

    rig.marks->light(true);
    rig.marks->pointer(Point{21, 50});
    ASSERT_EQ(rig.delays, std::vector<double>{0});
    rig.retryAll();
    ASSERT_TRUE(rig.marks->markPanel().shownFixed());
    EXPECT_EQ(rig.marks->markPanel().shownFixed()->original, "teh");
}

// Letting go of the show key closes the card a lit note opened, and the pointer is watched only
// while there is something to hover: a mark, or a fix while lit.
TEST(ExternalMarksHover, LettingGoOfTheShowKeyClosesTheCard) {
    MarksRig rig;
    rig.notes.enter(rig.element, 42);
    rig.notes.note("teh", "the", "");
    rig.marks->light(true);
    rig.marks->update(rig.source("the dog", 7));
    rig.answer(MarksRig::oneLine);  // the fix at x 10..34, no finding
    EXPECT_TRUE(rig.marks->watchingPointer()) << "a lit fix can be hovered";
    rig.marks->pointer(Point{21, 50});
    rig.retryAll();
    ASSERT_TRUE(rig.marks->markPanel().shownFixed());
    rig.marks->light(false);
    EXPECT_FALSE(rig.marks->markPanel().shownFixed()) << "the fix's card goes with the lit state";
    EXPECT_FALSE(rig.marks->watchingPointer()) << "nothing left to hover";

    // A read with the show key up and nothing marked watches nothing; a read of a field without
    // notes stops the watch too.
    rig.marks->update(rig.source("the dog", 7));
    rig.answer(MarksRig::oneLine);
    EXPECT_FALSE(rig.marks->watchingPointer());
    rig.findings = {spellingFinding(4, 7)};
    rig.marks->update(rig.source("the dgo", 7));
    rig.answer(MarksRig::oneLine);
    EXPECT_TRUE(rig.marks->watchingPointer()) << "a mark can be hovered";
    rig.findings.clear();
    rig.notes.leave();
    rig.marks->update(rig.source("the dog", 7));
    EXPECT_FALSE(rig.marks->watchingPointer());
}

// What a card's controls do to the field: a chip writes its suggestion, "Ignore" lets the word
// stand and takes its mark away, "Add to words" only with somewhere to add them; a fix's chip
// puts the typed word back and forgets its note, "Keep it" forgets the note and writes nothing.
TEST(ExternalMarksHover, CardControlsChangeTheField) {
    MarksRig rig;
    rig.findings = {InlineFinding::make(InlineFinding::Kind::spelling, 8, 11, "", {"cat", "act"}, std::nullopt, true,
                                        true, std::nullopt)};
    rig.notes.enter(rig.element, 42);
    rig.notes.note("teh", "the", "");
    std::vector<std::string>& told = rig.chosen;
    MarkSource source = rig.source("the dog cta sta", 15);
    source.fieldCaret = 15;
    auto read = [&] {
        rig.marks->update(source);
        rig.answer(MarksRig::oneLine);
        ASSERT_EQ(rig.marks->marks().size(), 1u);
    };
    MarkPanel& panel = rig.marks->markPanel();

    read();
    rig.marks->openCard(rig.marks->marks().front());
    ASSERT_TRUE(panel.isShowing());
    panel.chip(1);
    EXPECT_EQ(rig.writes, (std::vector<MarksRig::Write>{{8, "act", true}}));
    EXPECT_FALSE(panel.shown()) << "the card closes first";
    EXPECT_EQ(rig.changes, 1);

    read();
    rig.marks->openCard(rig.marks->marks().front());
    panel.link(1);  // no "Add to words" without somewhere to add them
    EXPECT_TRUE(panel.isShowing());
    panel.link(0);
    EXPECT_EQ(told, std::vector<std::string>{"ignore spelling:8:11 cta"});
    EXPECT_TRUE(rig.marks->marks().empty());
    EXPECT_FALSE(rig.marks->isShown());
    EXPECT_FALSE(rig.marks->watchingPointer()) << "the last mark went";
    EXPECT_EQ(rig.changes, 2);
    EXPECT_EQ(rig.writes.size(), 1u) << "ignoring writes nothing";

    read();
    std::vector<std::string> accepted;
    rig.marks->accept = [&](const InlineFinding&, const std::string& words) { accepted.push_back(words); };
    rig.marks->openCard(rig.marks->marks().front());
    panel.link(1);
    EXPECT_EQ(accepted, std::vector<std::string>{"cta"});
    EXPECT_TRUE(rig.marks->marks().empty());

    told.clear();
    read();
    rig.marks->light(true);
    ASSERT_EQ(rig.marks->fixed().size(), 1u);
    rig.marks->openFixedCard(rig.marks->fixed().front());
    ASSERT_TRUE(panel.shownFixed());
    panel.chip(0);
    EXPECT_EQ(rig.writes.back(), (MarksRig::Write{0, "teh", true}));
    EXPECT_EQ(told, std::vector<std::string>{"forget teh"});
    EXPECT_TRUE(rig.marks->isLit()) << "the lit state survives the change";

    told.clear();
    std::size_t written = rig.writes.size();
    read();
    rig.marks->openFixedCard(rig.marks->fixed().front());
    panel.link(0);  // keep it
    EXPECT_EQ(told, std::vector<std::string>{"forget teh"});
    EXPECT_TRUE(rig.marks->fixed().empty());
    EXPECT_EQ(rig.writes.size(), written);

    // The writer types while a chip's change is on its way: refused as typed on.
    read();
    rig.typeDuring = int(rig.writes.size()) + 1;
    rig.marks->openCard(rig.marks->marks().front());
    panel.chip(0);
    EXPECT_FALSE(rig.writes.back().taken);
    EXPECT_EQ(rig.refusals, (std::vector<ExternalMarks::Refusal>{ExternalMarks::Refusal::typedOn}));
}

// A read after a caret move into a marked word shows its tip; Tab takes the first suggestion and
// Escape closes it, neither with a modifier held; a tip without a suggestion lets Tab go on.
TEST(ExternalMarksHover, TipAtTheCaretTakesTabAndEscape) {
    struct Case {
        const char* name;
        int64_t caret;
        std::vector<std::string> fixes;
        uint16_t code;
        KeyFlags flags;
        bool tip, used;
        std::vector<std::string> written;
        bool tipAfter;
    };
    const KeyFlags shift = KeyFlag::shift, caps = KeyFlag::capsLock;
    const std::vector<Case> cases = {
        {"Tab fixes", 10, {"cat"}, KeyCode::tab, 0, true, true, {"cat"}, false},
        {"caret just after the word", 11, {"cat"}, KeyCode::tab, 0, true, true, {"cat"}, false},
        {"Shift+Tab goes on", 10, {"cat"}, KeyCode::tab, shift, true, false, {}, true},
        {"Option+Tab goes on", 10, {"cat"}, KeyCode::tab, KeyFlag::option, true, false, {}, true},
        {"Caps Lock does not count", 10, {"cat"}, KeyCode::tab, caps, true, true, {"cat"}, false},
        {"Escape closes", 10, {"cat"}, KeyCode::escape, 0, true, true, {}, false},
        {"another key goes on", 10, {"cat"}, KeyCode::returnKey, 0, true, false, {}, true},
        {"nothing to fix", 10, {}, KeyCode::tab, 0, true, false, {}, true},
        {"caret before the word's first letter", 8, {"cat"}, KeyCode::tab, 0, false, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarksRig rig;
        rig.findings = {InlineFinding::make(InlineFinding::Kind::spelling, 8, 11, "", c.fixes, std::nullopt,
                                            !c.fixes.empty(), true, std::nullopt)};
        MarkSource source = rig.source("the dog cta sta", c.caret);
        source.fieldCaret = c.caret;
        rig.marks->update(source, true);
        rig.answer(MarksRig::oneLine);
        MarkPanel& panel = rig.marks->markPanel();
        ASSERT_EQ(panel.isShowing(), c.tip);
        if (c.tip) EXPECT_TRUE(panel.shown()->kind.isTip());
        EXPECT_EQ(rig.marks->tipKey(c.code, c.flags), c.used);
        std::vector<std::string> written;
        for (const auto& w : rig.writes) written.push_back(w.text);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(panel.isShowing(), c.tipAfter);
    }
}

// The key tap's handler of the tip: while a tip shows it holds Escape and takes Tab (the model
// claims them then, told when the tip comes and goes); otherwise every key goes on.
TEST(ExternalMarksHover, TipKeysInTheKeyTap) {
    MarksRig rig;
    rig.findings = {spellingFinding(8, 11, "cat")};
    int told = 0;
    rig.marks->tipChanged = [&] { ++told; };
    struct NoReading final : MarkReading {
        bool paused() override { return false; }
        bool ownAppInFront() override { return false; }
        bool isCodeApp(const std::string&) override { return false; }
        bool takingFix() override { return false; }
        void confirmFix(pid_t, const std::string&) override {}
        void read(std::function<void(std::optional<MarkSource>)>) override {}
    };
    FieldMarksReader reader(std::make_shared<NoReading>(),
                            std::shared_ptr<ExternalMarks>(rig.marks.get(), [](ExternalMarks*) {}));
    MarkTipKeys keys(&reader);
    KeyDown tab;
    tab.code = KeyCode::tab;

    rig.marks->update(rig.source("the dog cta sta", 15), true);  // the caret is not in the word
    rig.answer(MarksRig::oneLine);
    EXPECT_FALSE(keys.holdsEscape());
    EXPECT_EQ(keys.keyDown(tab), KeyVerdict::next);
    EXPECT_EQ(told, 0);

    MarkSource in = rig.source("the dog cta sta", 10);
    in.fieldCaret = 10;
    rig.marks->update(in, true);
    rig.answer(MarksRig::oneLine);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(keys.holdsEscape());
    EXPECT_EQ(keys.keyDown(tab), KeyVerdict::swallow);
    EXPECT_EQ(rig.writes, (std::vector<MarksRig::Write>{{8, "cat", true}}));
    EXPECT_EQ(told, 2) << "the tip went";
    EXPECT_FALSE(keys.holdsEscape());
}

// A tip comes on screen only once the key tap holds its Tab and Escape: meanwhile the keys are
// wanted and no tip shows; a newer read drops a tip still waiting, and its keys are let go.
TEST(ExternalMarksHover, ATipShowsOnceItsKeysAreHeld) {
    MarksRig rig;
    rig.findings = {spellingFinding(8, 11, "cat")};
    std::vector<std::function<void()>> waiting;
    rig.marks->whenClaimed = [&](std::function<void()> show) { waiting.push_back(std::move(show)); };
    int told = 0;
    rig.marks->tipChanged = [&] { ++told; };
    MarkSource in = rig.source("the dog cta sta", 10);
    in.fieldCaret = 10;

    rig.marks->update(in, true);
    rig.answer(MarksRig::oneLine);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_FALSE(rig.marks->tipShown()) << "not before its keys are held";
    EXPECT_TRUE(rig.marks->tipKeysWanted());
    waiting[0]();
    EXPECT_TRUE(rig.marks->tipShown());
    EXPECT_TRUE(rig.marks->tipKeysWanted());
    EXPECT_EQ(told, 1);

    rig.marks->closeCard();
    EXPECT_FALSE(rig.marks->tipKeysWanted());
    rig.marks->update(in, true);
    rig.answer(MarksRig::oneLine);
    ASSERT_EQ(waiting.size(), 2u);
    rig.marks->update(rig.source("the dog cta sta", 15), false);  // typed on before the keys were held
    EXPECT_FALSE(rig.marks->tipKeysWanted()) << "the waiting tip is dropped and its keys let go";
    waiting[1]();
    EXPECT_FALSE(rig.marks->tipShown());
}

// With a tip up, resting on the tipped mark opens no card; resting on another mark replaces the
// tip with that mark's card; the pointer never closes a tip.
TEST(ExternalMarksHover, TipStaysUntilAnotherMarkIsHovered) {
    MarksRig rig;
    rig.findings = {spellingFinding(4, 7, "dog"), spellingFinding(8, 11, "cat")};
    MarkSource in = rig.source("the dgo cta sta", 10);
    in.fieldCaret = 10;
    rig.marks->update(in, true);
    rig.answer(MarksRig::oneLine);  // "dgo" at x 42..66, "cta" at x 74..98
    MarkPanel& panel = rig.marks->markPanel();
    ASSERT_TRUE(rig.marks->tipShown());
    EXPECT_EQ(panel.shown()->finding.id(), "spelling:8:11");

    rig.marks->pointer(Point{80, 50});  // the tipped mark
    EXPECT_TRUE(rig.retries.empty());
    rig.marks->pointer(Point{400, 90});  // away
    rig.retryAll();
    EXPECT_TRUE(rig.marks->tipShown()) << "leaving never closes a tip";

    rig.marks->pointer(Point{50, 50});  // the other mark
    rig.retryAll();
    ASSERT_TRUE(panel.shown());
    EXPECT_EQ(panel.shown()->finding.id(), "spelling:4:7");
    EXPECT_FALSE(panel.shown()->kind.isTip());
}

// A finding whose range no longer maps into the field is offered without suggestions: its card
// has no chips to take, its tip leaves Tab to the application.
TEST(ExternalMarksHover, FindingOutsideTheFieldIsOfferedWithoutSuggestions) {
    MarksRig rig;
    rig.findings = {spellingFinding(8, 11, "cat")};
    MarkSource lost = rig.source("the dog cta sta", 10);
    lost.realigned = true;  // and no caret from the field to map its ranges through
    rig.marks->update(lost, true);
    rig.answer(MarksRig::oneLine);
    MarkPanel& panel = rig.marks->markPanel();
    ASSERT_TRUE(rig.marks->tipShown());
    EXPECT_TRUE(panel.shown()->finding.fixes.empty());
    EXPECT_EQ(MarkPanel::tipTitle(panel.shown()->finding), "Spelling");
    EXPECT_FALSE(rig.marks->tipKey(KeyCode::tab, 0));

    rig.marks->openCard(rig.marks->marks().front());
    ASSERT_TRUE(panel.shown());
    EXPECT_TRUE(panel.shown()->finding.fixes.empty());
    panel.chip(0);
    EXPECT_TRUE(rig.writes.empty());
    EXPECT_EQ(rig.marks->marks().front().finding.fixes, std::vector<std::string>{"cat"}) << "the stored one keeps them";
}

// A card outlives no read that lost its mark: a read without it, or without any mark, closes it;
// a read that keeps the mark keeps the card.
TEST(ExternalMarksHover, CardGoesWithItsMark) {
    MarksRig rig;
    rig.findings = {spellingFinding(4, 7, "dog"), spellingFinding(8, 11, "cat")};
    MarkSource source = rig.source("the dgo cta sta", 15);
    auto read = [&] {
        rig.marks->update(source);
        rig.answer(MarksRig::oneLine);
    };
    read();
    MarkPanel& panel = rig.marks->markPanel();
    const auto& marks = rig.marks->marks();
    auto cta = std::find_if(marks.begin(), marks.end(), [](const auto& m) { return m.words == "cta"; });
    ASSERT_NE(cta, marks.end());
    rig.marks->openCard(*cta);
    ASSERT_TRUE(panel.isShowing());
    read();
    EXPECT_TRUE(panel.isShowing()) << "the mark is still there";

    rig.findings = {spellingFinding(4, 7, "dog")};
    read();
    EXPECT_FALSE(panel.shown());
    EXPECT_FALSE(panel.isShowing());

    rig.marks->openCard(rig.marks->marks().front());
    ASSERT_TRUE(panel.isShowing());
    rig.findings.clear();
    rig.marks->update(source);  // nothing left to mark
    EXPECT_FALSE(panel.isShowing());
}

// The word the writer is still typing at the caret gets no mark until the writer leaves it: a
// word end typed after it, or a caret move (even back to its end), lets it be marked; the other
// findings of the field are marked meanwhile.
TEST(ExternalMarks, TheWordBeingTypedIsMarkedOnceTheWriterLeavesIt) {
    struct Case {
        const char* name;
        std::string text;
        int64_t caret;
        std::string typed;  // since the caret last moved
        std::vector<std::pair<int64_t, int64_t>> found;
        std::vector<std::string> marked;
    } cases[] = {
        {"caret at the end of the word typed", "I saw teh", 9, "I saw teh", {{6, 9}}, {}},
        {"only its last letters typed since the move", "I saw teh", 9, "h", {{6, 9}}, {}},
        {"a space typed after it", "I saw teh ", 10, "teh ", {{6, 9}}, {"teh"}},
        {"a full stop typed after it", "I saw teh.", 10, "teh.", {{6, 9}}, {"teh"}},
        {"a comma typed after it", "I saw teh,", 10, "saw teh,", {{6, 9}}, {"teh"}},
        {"caret moved back into the word", "I saw teh", 7, "", {{6, 9}}, {"teh"}},
        {"caret moved back to its end", "I saw teh", 9, "", {{6, 9}}, {"teh"}},
        {"typed elsewhere, the field shows other text", "I saw teh", 9, "xyz", {{6, 9}}, {"teh"}},
        {"typed in the middle of a line", "I teh saw", 5, "teh", {{2, 5}}, {}},
        {"an earlier word of the typing is marked", "wrod teh", 8, "wrod teh", {{0, 4}, {5, 8}}, {"wrod"}},
        {"a word deleted back to", "I saw te", 8, "I saw te", {{6, 8}}, {}},
    };
    for (const auto& c : cases) {
        MarksRig rig;
        for (auto [lower, upper] : c.found) rig.findings.push_back(spellingFinding(lower, upper));
        rig.typed = c.typed;
        rig.marks->update(rig.source(c.text, c.caret));
        std::vector<std::string> marked;
        if (!rig.answers.empty()) {
            rig.answer(MarksRig::oneLine);
            for (const auto& m : rig.marks->marks()) marked.push_back(m.words);
        }
        EXPECT_EQ(marked, c.marked) << c.name;
    }
}
