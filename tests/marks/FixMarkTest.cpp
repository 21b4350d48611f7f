// The fix mark: its capsule's text, where its window stands against the fixed words, how long it
// stays, and its view (loaded with no warning, qmllint clean, the strokes under the words).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>

#include "MarkCanvas/FixMark.h"
#include "MarkCanvas/MarkCanvasTypes.h"
#include "Overlay/SuggestionPanel.h"
#include "Platform/Clock.h"
#include "kit/KitScene.h"
#include "support/QmlLint.h"

using namespace moxel;
using namespace std::chrono_literals;

namespace {

// What the views warned of; the offscreen platform's notes on window operations it lacks
// (masks, opacity, raising) are no fault of theirs.
std::string fixViewWarnings(const kittest::Messages& messages) {
    // Built anew from all messages so far, so a later call on the same `messages` also covers what
    // came before it.
    std::string out;
    for (const QString& m : messages.all())
        if (!m.startsWith(QStringLiteral("This plugin does not support"))) out += m.toStdString() + "\n";
    return out;
}

// Lays the fixed words out as if joined by single spaces and counts in UTF-16 units: "the" starts
// at 0 and takes 3, so the next word starts at 4.
TypoFix fixOf(std::vector<std::pair<std::string, std::string>> words) {
    TypoFix fix;
    int64_t offset = 0;
    for (auto& [from, to] : words) {
        fix.changes.push_back({offset, utf16Length(to), from, to});
        fix.words.push_back(from);
        offset += utf16Length(to) + 1;
    }
    return fix;
}

struct FixRig {
    // The members, `mark` among them, are built before this body runs, so the constructor of
    // `FixMark` has to manage without the application and the registered types. Both are in place
    // before a test can call `show`.
    FixRig() {
        kittest::kitApp();
        markcanvas::registerTypes();
    }
    void advance(double s) {
        clock->advance(duration(s));
        timers->runDue();
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Clock::Instant(100s));
    std::shared_ptr<ClockDelayedWork> timers = std::make_shared<ClockDelayedWork>(clock);
    FixMark mark{timers};
};

}  // namespace

TEST(FixMarkLabel, ChangesThenBackspaceThenTheHint) {
    struct Case {
        const char* name;
        TypoFix fix;
        bool putBack;
        std::optional<std::string> hint;
        std::string label;
    };
    // The parts come in a fixed order: the changes joined by commas, then the Backspace part, then
    // the hint. An empty hint counts as none, otherwise the label would end in a bare separator.
    const Case cases[] = {
        {"one word, put back offered", fixOf({{"teh", "the"}}), true, std::nullopt,
         "teh \u2192 the \u00B7 Backspace puts it back"},
        {"two words and a hint", fixOf({{"teh", "the"}, {"adn", "and"}}), false, "H",
         "teh \u2192 the, adn \u2192 and \u00B7 H"},
        {"everything", fixOf({{"wrod", "word"}}), true, "Hold Control to see what Moxel fixed",
         "wrod \u2192 word \u00B7 Backspace puts it back \u00B7 Hold Control to see what Moxel fixed"},
        {"an empty hint is left out", fixOf({{"teh", "the"}}), false, "", "teh \u2192 the"},
    };
    for (const auto& c : cases) EXPECT_EQ(FixMark::label(c.fix, c.putBack, c.hint), c.label) << c.name;
}

TEST(FixMarkWindow, StandsAroundTheWordsAndAtLeast360Wide) {
    struct Case {
        const char* name;
        std::vector<Rect> boxes;
        Rect frame;
        std::vector<Rect> words;
        double labelTop;
    };
    // The frame starts 12 points left of and above the box around all words, and is the words'
    // width plus 24 or 360, whichever is larger: 40 + 24 gives 360, 400 + 24 gives 424. The label
    // starts 10 below the lowest word, 12 + 16 + 10 = 38, and the frame ends 50 below that, at 88.
    // Words are relative to the frame, so 300 - 88 = 212.
    const Case cases[] = {
        {"one narrow word", {{200, 300, 40, 16}}, {188, 288, 360, 88}, {{12, 12, 40, 16}}, 38},
        {"a wide word", {{100, 300, 400, 20}}, {88, 288, 424, 92}, {{12, 12, 400, 20}}, 42},
        {"two words on two lines", {{300, 300, 40, 16}, {100, 320, 30, 16}}, {88, 288, 360, 108},
         {{212, 12, 40, 16}, {12, 32, 30, 16}}, 58},
    };
    for (const auto& c : cases) {
        FixRig rig;
        rig.mark.show(c.boxes, fixOf({{"teh", "the"}}), false, std::nullopt);  // a short capsule
        EXPECT_EQ(rig.mark.frame(), c.frame) << c.name;
        EXPECT_EQ(rig.mark.words(), c.words) << c.name;
        EXPECT_DOUBLE_EQ(rig.mark.labelTop(), c.labelTop) << c.name;
        ASSERT_TRUE(rig.mark.isShown()) << c.name;
        QRect g = rig.mark.window()->geometry();
        EXPECT_EQ(g, QRect(int(c.frame.x), int(c.frame.y), int(c.frame.width), int(c.frame.height))) << c.name;
        // Clicks pass through to the application beneath, and the next flag keeps the keyboard
        // focus in the field being typed in.
        EXPECT_TRUE(rig.mark.window()->flags().testFlag(Qt::WindowTransparentForInput)) << c.name;
        EXPECT_TRUE(rig.mark.window()->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) << c.name;
    }
}

TEST(FixMarkWindow, StaysTwoSecondsAfterTheLastShow) {
    FixRig rig;
    // Without boxes there is no place to stand, so neither a window nor a timer may result.
    rig.mark.show({}, fixOf({{"teh", "the"}}), true, std::nullopt);
    EXPECT_FALSE(rig.mark.isShown()) << "no boxes: nothing happens";
    EXPECT_FALSE(rig.mark.hidePending());

    rig.mark.show({{10, 10, 30, 16}}, fixOf({{"teh", "the"}}), true, std::nullopt);
    rig.advance(1);
    rig.mark.show({{50, 10, 30, 16}}, fixOf({{"teh", "the"}}), true, std::nullopt);
    // Now at 2.5 s. The first show's hide would have come at 2 s; the second show, made at 1 s,
    // moved it to 3 s.
    rig.advance(1.5);
    EXPECT_TRUE(rig.mark.isShown()) << "2.5 s after the first show, 1.5 s after the second";
    rig.mark.show({}, fixOf({{"teh", "the"}}), true, std::nullopt);
    // Reaches 3.1 s, past the hide due at 3 s. Had the empty show started the two seconds again,
    // the mark would stay until 4.5 s.
    rig.advance(0.6);
    EXPECT_FALSE(rig.mark.isShown()) << "a show without boxes leaves the pending hide pending";
    EXPECT_FALSE(rig.mark.hidePending());

    rig.mark.show({{10, 10, 30, 16}}, fixOf({{"teh", "the"}}), true, std::nullopt);
    rig.mark.hide();
    EXPECT_FALSE(rig.mark.isShown());
    EXPECT_FALSE(rig.mark.hidePending());
    // Hiding twice must do no harm, and afterwards no work is left in the timers that could hide a
    // later mark too early.
    rig.mark.hide();
    EXPECT_EQ(rig.timers->pending(), 0);
}

// The view draws copper strokes under the words and the capsule under them, starting 6 points
// left of the first word; every file of the folder loads without a warning.
TEST(FixMarkView, DrawsUnderTheWordsWithoutWarnings) {
    FixRig rig;
    // Starts collecting before `show`, so that warnings given while the view loads are caught as
    // well.
    kittest::Messages messages;
    rig.mark.show({{200, 300, 60, 18}}, fixOf({{"teh", "the"}}), true, "Hold Control to see what Moxel fixed");
    // Lets the view finish its layout before positions are read and the window is grabbed.
    kittest::settle();
    QQuickItem* root = rig.mark.window()->rootObject();
    ASSERT_TRUE(root);
    auto* capsule = root->findChild<QQuickItem*>("capsule");
    ASSERT_TRUE(capsule);
    EXPECT_TRUE(capsule->isVisible());
    // The first word starts at 12 inside the window, so 6 points to its left is x 6. Below, y is
    // the 12 above the word, its height of 18 and a gap of 10, 40 in all.
    EXPECT_DOUBLE_EQ(capsule->x(), 6);
    EXPECT_DOUBLE_EQ(capsule->y(), 18 + 22);
    EXPECT_GT(capsule->width(), 360) << "the hint makes a long capsule";
    // The hint makes the capsule wider than the 360 minimum, so here the capsule and not the word
    // sets the width of the window.
    EXPECT_GE(rig.mark.frame().width, capsule->x() + capsule->width()) << "the window holds the whole capsule";
    EXPECT_EQ(rig.mark.window()->width(), int(std::ceil(rig.mark.frame().width)));
    auto* text = root->findChild<QQuickItem*>("capsuleText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("text").toString().toStdString(),
              "teh \u2192 the \u00B7 Backspace puts it back \u00B7 Hold Control to see what Moxel fixed");

    QImage image = rig.mark.window()->grabWindow();
    ASSERT_FALSE(image.isNull());
    // Copper pixels lie only in the band under the word (x 12..72, y around its foot).
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    // Stops at y 40, where the capsule begins, so that its own colours cannot be taken for a
    // stroke.
    for (int y = 0; y < int(18 + 22); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            // Counts a pixel when it is at least about half opaque and its red exceeds its blue by
            // 40 or more, which leaves out faint edges and grey tones.
            if (c.alpha() < 128 || c.red() < c.blue() + 40) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    // `right` is still -1 when no pixel matched, and the limits below would then mean nothing.
    ASSERT_GE(right, 0) << "no stroke drawn";
    EXPECT_NEAR(left, 12, 2);
    EXPECT_NEAR(right, 72, 3);
    // The word's foot is at 12 + 18 = 30, so the stroke has to lie between 26 and 34.
    EXPECT_GE(top, 12 + 18 - 4);
    EXPECT_LE(bottom, 12 + 18 + 4);
    EXPECT_EQ(fixViewWarnings(messages), "");

    // Every view of the folder loads on its own.
    QDirIterator it(":/ambermoxel/MarkCanvas/qml", {"*.qml"}, QDir::Files);
    int loaded = 0;
    while (it.hasNext()) {
        QString path = it.next();
        // A fresh engine for each view, so none can lean on what another one loaded. Declared
        // before the component and the object, it is also destroyed after them.
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl("qrc" + path));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << path.toStdString() << ": " << component.errorString().toStdString();
        ++loaded;
    }
    // Without this an empty or renamed resource folder would pass, as the loop would check
    // nothing.
    EXPECT_GE(loaded, 1);
    EXPECT_EQ(fixViewWarnings(messages), "");
}

TEST(FixMarkView, QmlLintFindsNothing) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    // Lints the files in the source tree, while the test above loads the copies built into the
    // program.
    QDir dir(QString::fromStdString(test::sourceDir()) + "/AmberMoxel/MarkCanvas/qml");
    QStringList files;
    for (const QString& name : dir.entryList({"*.qml"}, QDir::Files)) files << dir.filePath(name);
    // A wrong folder gives an empty list, which must fail here and not count as a lint without
    // findings.
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(test::qmlLintFindings(files), "");
}
