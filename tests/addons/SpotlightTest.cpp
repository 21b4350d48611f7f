// The gallery's spotlight: the demo line's texts and its cycle on a hand-driven clock (static
// under reduced motion, still while its window cannot be seen, afresh for another demo) and its
// motions in the real gallery, the rule that picks the spotlit extension, the two columns'
// arithmetic, the example chip's two looks, and the card in the real gallery over a library with
// worked examples, light and dark.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AddOns/AddOnsTypes.h"
#include "AddOns/DemoLine.h"
#include "AddOns/ExtensionTeaching.h"
#include "AddOns/SpotlightStage.h"
#include "AddOns/StageColumns.h"
#include "AppState/ExtensionPages.h"
#include "Design/Motion.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Kit/KitAppearance.h"
#include "Platform/Clock.h"
#include "addons/AddOnsRig.h"
#include "kit/KitScene.h"
#include "kit/SteppedTime.h"
#include "library/StoreFixtures.h"
#include "support/ImageDifference.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using addonstest::eventually;
using addonstest::Rig;
using Demo = ExtensionShelf::Demo;

TEST(DemoLine, TextsOfAnExample) {
    struct Case {
        Demo demo;
        std::string prefix, name, guess, label;
    };
    const std::vector<Case> cases{
        {{"/stamp", "next friday", "12 May", std::nullopt}, "/", "stamp", "12 May",
         "Type /stamp next friday, then press Tab, and Moxel writes 12 May."},
        // A result wins over the menu-bar text; without a result the menu bar speaks.
        {{"/timer", "5 min", "done", "A timer"}, "/", "timer", "done",
         "Type /timer 5 min, then press Tab, and Moxel writes done."},
        {{"/timer", "5 min", "", "5:00"}, "/", "timer", "5:00 in the menu bar",
         "Type /timer 5 min, then press Tab, and Moxel writes 5:00 in the menu bar."},
        // No answer at all; an empty argument speaks the command alone.
        {{"/quiet", "", "", std::nullopt}, "/", "quiet", "", "Type /quiet, then press Tab."},
        {{"//", "2+2", "4", std::nullopt}, "//", "", "4", "Type // 2+2, then press Tab, and Moxel writes 4."},
        {{"plain", "x", "y", std::nullopt}, "", "plain", "y", "Type plain x, then press Tab, and Moxel writes y."},
    };
    for (const auto& c : cases) {
        const auto [prefix, name] = DemoLine::trigger(c.demo.command);
        EXPECT_EQ(prefix, c.prefix) << c.demo.command;
        EXPECT_EQ(name, c.name) << c.demo.command;
        EXPECT_EQ(DemoLine::guess(c.demo), c.guess) << c.demo.command;
        EXPECT_EQ(DemoLine::label(c.demo), c.label) << c.demo.command;
    }
}

// A line on a hand-driven clock; `until` waits (bounded) for what the worker hands back.
struct Played {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    DemoLine line{clock};
    Played() { kittest::kitApp(); }
    bool until(const std::function<bool()>& check) { return eventually(check); }
    // Waits for the worker to pause, moves the clock and waits for the next step it hands back
    // (a step comes only after the pause ended, so the next pause is a new one).
    void pass(double seconds) {
        ASSERT_TRUE(until([&] { return clock->sleepers() == 1 && line.workers() == 1; }));
        const long long before = line.steps();
        clock->advance(duration(seconds));
        ASSERT_TRUE(until([&] { return line.steps() > before; })) << "no step after " << seconds << " s";
    }
    QString state() const {
        return line.typed() + (line.caret() ? "|" : "") + (line.answer() ? " ->" : "") + (line.pressed() ? " [tab]" : "");
    }
};

TEST(DemoLine, ACyclePlaysCharacterByCharacterThenAnswersAndPressesTab) {
    Played p;
    // Three characters: an accented letter and an emoji with its skin tone count once each.
    p.line.show(Demo{"/say", "e\u0301\U0001F44D\U0001F3FDx", "hi", std::nullopt});
    EXPECT_EQ(p.state(), "|") << "nothing plays before the window is seen";
    EXPECT_EQ(p.clock->sleepers(), 0);
    p.line.setSeen(true);
    const QString typed = QString::fromUtf8("e\u0301\U0001F44D\U0001F3FDx");
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(p.until([&] { return p.state() == "|" && p.clock->sleepers() == 1; })) << p.state().toStdString();
        p.pass(0.5);
        ASSERT_TRUE(p.until([&] { return p.line.typing() == 1; }));
        EXPECT_EQ(p.line.typed(), QString::fromUtf8("e\u0301"));
        p.pass(0.06);
        ASSERT_TRUE(p.until([&] { return p.line.typing() == 2; }));
        p.pass(0.06);
        ASSERT_TRUE(p.until([&] { return p.line.typing() == 3; }));
        EXPECT_EQ(p.state(), typed + "|");
        p.pass(0.06);
        p.pass(0.35);
        ASSERT_TRUE(p.until([&] { return p.line.guessing(); }));
        EXPECT_EQ(p.state(), typed + " ->");
        p.pass(0.8);
        ASSERT_TRUE(p.until([&] { return p.line.tabbing(); }));
        EXPECT_EQ(p.state(), typed + " -> [tab]");
        p.pass(3);
    }
}

TEST(DemoLine, ReducedMotionAndAHiddenWindowKeepItStill) {
    // Reduced motion from the start: the finished line at once, and no run.
    {
        Played p;
        p.line.setStill(true);
        p.line.show(Demo{"/say", "ab", "", std::nullopt});
        p.line.setSeen(true);
        EXPECT_EQ(p.state(), "ab [tab]") << "no answer to show, the key down";
        kittest::settle(3);
        EXPECT_EQ(p.clock->sleepers(), 0);
        // Motion back: the state values show (the empty line), still until something restarts it.
        p.line.setStill(false);
        EXPECT_EQ(p.state(), "|");
        kittest::settle(3);
        EXPECT_EQ(p.clock->sleepers(), 0);
    }
    // Reduced motion turned on mid-cycle: the static drawing at once, the run goes on unseen.
    {
        Played p;
        p.line.show(Demo{"/say", "ab", "hi", std::nullopt});
        p.line.setSeen(true);
        p.pass(0.5);
        ASSERT_TRUE(p.until([&] { return p.line.typing() == 1; }));
        p.line.setStill(true);
        EXPECT_EQ(p.state(), "ab -> [tab]");
        p.pass(0.06);
        ASSERT_TRUE(p.until([&] { return p.line.typing() == 2; }));
        EXPECT_EQ(p.state(), "ab -> [tab]");
    }
    // The window hidden mid-cycle keeps the state; shown again, a cycle starts from the empty line.
    {
        Played p;
        p.line.show(Demo{"/say", "abc", "hi", std::nullopt});
        p.line.setSeen(true);
        p.pass(0.5);
        ASSERT_TRUE(p.until([&] { return p.line.typing() == 1; }));
        p.line.setSeen(false);
        ASSERT_TRUE(p.until([&] { return p.clock->sleepers() == 0; }));
        kittest::settle(3);
        EXPECT_EQ(p.state(), "a|");
        p.line.setSeen(true);
        ASSERT_TRUE(p.until([&] { return p.line.typing() == 0 && p.clock->sleepers() == 1; }));
        p.pass(0.5);
        ASSERT_TRUE(p.until([&] { return p.line.typing() == 1; }));
    }
}

TEST(DemoLine, AnotherDemoStartsFromTheEmptyLine) {
    Played p;
    p.line.show(Demo{"/say", "abc", "hi", std::nullopt});
    p.line.setSeen(true);
    p.pass(0.5);
    p.pass(0.06);
    ASSERT_TRUE(p.until([&] { return p.line.typing() == 2; }));
    p.line.show(Demo{"/other", "xyz", "", std::nullopt});
    ASSERT_TRUE(p.until([&] { return p.line.typing() == 0 && p.clock->sleepers() == 1; }));
    EXPECT_EQ(p.state(), "|");
    // The same demo again is no new identity: the run goes on.
    p.pass(0.5);
    ASSERT_TRUE(p.until([&] { return p.line.typing() == 1; }));
    p.line.show(Demo{"/other", "xyz", "", std::nullopt});
    kittest::settle(3);
    EXPECT_EQ(p.line.typing(), 1);
}

// Another extension in the spotlight is another line, even with the very same example: its run
// starts from the empty line, and a line whose window cannot be seen shows the empty line too.
TEST(DemoLine, AnotherExtensionWithTheSameExampleIsANewLine) {
    const Demo same{"/say", "abc", "hi", std::nullopt};
    for (bool seen : {true, false}) {
        SCOPED_TRACE(seen ? "window seen" : "window hidden");
        Played p;
        p.line.show(same, "one\u00B7/say abc");
        p.line.setSeen(true);
        p.pass(0.5);
        p.pass(0.06);
        ASSERT_TRUE(p.until([&] { return p.line.typing() == 2; }));
        if (!seen) {
            p.line.setSeen(false);
            ASSERT_TRUE(p.until([&] { return p.line.workers() == 0; }));
        }
        p.line.show(same, "two\u00B7/say abc");
        kittest::settle(3);
        EXPECT_EQ(p.line.typing(), 0);
        EXPECT_EQ(p.state(), "|");
        if (seen) {
            ASSERT_TRUE(p.until([&] { return p.clock->sleepers() == 1; }));
            p.pass(0.5);
            ASSERT_TRUE(p.until([&] { return p.line.typing() == 1; })) << "a new run types from the start";
        } else {
            EXPECT_EQ(p.clock->sleepers(), 0) << "nothing plays unseen";
        }
    }
}

ExtensionShelf::Item shelfItem(const std::string& id) {
    ExtensionShelf::Item made;
    made.id = id;
    made.name = id;
    return made;
}

TEST(SpotlightStage, LitPicksTheSpotlitItemElseTheFirst) {
    const std::vector<ExtensionShelf::Item> items{shelfItem("a"), shelfItem("b")};
    struct Case {
        std::vector<ExtensionShelf::Item> items;
        std::optional<std::string> spotlit;
        std::optional<std::string> shown;
    };
    for (const auto& c : {Case{items, "b", "b"}, Case{items, std::nullopt, "a"}, Case{items, "gone", "a"},
                          Case{{}, "a", std::nullopt}}) {
        const auto lit = SpotlightStage::lit(c.items, c.spotlit);
        EXPECT_EQ(lit ? std::optional(lit->id) : std::nullopt, c.shown) << c.spotlit.value_or("-");
    }
    const std::vector<Demo> demos{{"/a", "", "", {}}, {"/b", "", "", {}}};
    EXPECT_EQ(SpotlightStage::demo(demos, 0)->command, "/a");
    EXPECT_EQ(SpotlightStage::demo(demos, 7)->command, "/b") << "past the end: the last";
    EXPECT_FALSE(SpotlightStage::demo({}, 0));
}

TEST(StageColumns, SplitsTheWidthLessTheGapSixtyToForty) {
    struct Case {
        double width, gap;
        StageColumns::Split split;
    };
    for (const auto& c : {Case{134, 34, {60, 40, 94}}, Case{20, 34, {0, 0, 34}}, Case{34, 34, {0, 0, 34}}}) {
        const auto s = StageColumns::split(c.width, c.gap);
        EXPECT_DOUBLE_EQ(s.left, c.split.left) << c.width;
        EXPECT_DOUBLE_EQ(s.right, c.split.right) << c.width;
        EXPECT_DOUBLE_EQ(s.rightX, c.split.rightX) << c.width;
    }
    std::vector<std::pair<int, double>> asked;
    const auto height = [&](int child, double width) {
        asked.push_back({child, width});
        return child == 0 ? 50.0 : 80.0;
    };
    EXPECT_EQ(StageColumns::size(1, 200, 34, 10, 10, height), QSizeF(0, 0));
    EXPECT_EQ(StageColumns::size(3, 200, 34, 10, 10, height), QSizeF(0, 0));
    EXPECT_TRUE(asked.empty());
    // Without a proposal: the gap and both ideal widths, the heights asked at their shares of that.
    EXPECT_EQ(StageColumns::size(2, std::nullopt, 34, 150, 50, height), QSizeF(234, 80));
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::pair<int, double>>{{0, 120}, {1, 80}}));
}

TEST(StageColumns, PlacesTwoChildrenTopAlignedAndNothingOtherwise) {
    registerAddOnsTypes();
    kittest::Scene scene(QByteArray(R"(import QtQuick
import AmberMoxel.AddOns
Item {
    StageColumns { objectName: "two"; width: 334; gap: 34
        Rectangle { objectName: "left"; implicitWidth: 10; implicitHeight: 50 }
        Rectangle { objectName: "right"; implicitWidth: 10; implicitHeight: 80 } }
    StageColumns { objectName: "three"; width: 334
        Rectangle { implicitHeight: 50 } Rectangle { implicitHeight: 50 } Rectangle { implicitHeight: 50 } }
})"));
    kittest::settle(5);
    QQuickItem* left = scene.find("left");
    QQuickItem* right = scene.find("right");
    ASSERT_TRUE(left && right);
    EXPECT_DOUBLE_EQ(left->width(), 180);
    EXPECT_DOUBLE_EQ(right->width(), 120);
    EXPECT_DOUBLE_EQ(right->x(), 214);
    EXPECT_DOUBLE_EQ(right->y(), 0);
    EXPECT_DOUBLE_EQ(scene.find("two")->implicitHeight(), 80);
    EXPECT_DOUBLE_EQ(scene.find("three")->implicitHeight(), 0);
}

TEST(ExampleChip, ACapsuleWhenItFitsElseABlockAsWideAsTheColumn) {
    registerAddOnsTypes();
    kittest::Scene scene(QByteArray(R"(import QtQuick
import "qrc:/ambermoxel/AddOns/qml"
Column {
    ExampleChip { objectName: "fits"; text: "/stamp"; room: 300 }
    ExampleChip { objectName: "wraps"; text: "//what is the weather like in the mountains"; room: 120; chosen: true }
})"));
    QQuickItem* fits = scene.find("fits");
    QQuickItem* wraps = scene.find("wraps");
    ASSERT_TRUE(fits && wraps);
    EXPECT_TRUE(fits->property("capsule").toBool());
    EXPECT_DOUBLE_EQ(fits->height(), 24);
    EXPECT_LT(fits->width(), 120);
    EXPECT_FALSE(wraps->property("capsule").toBool());
    EXPECT_DOUBLE_EQ(wraps->width(), 120);
    EXPECT_GT(wraps->height(), 24) << "more lines grow downwards";
    EXPECT_EQ(wraps->property("slashes").toInt(), 2) << "both slashes stay together at the left";
    EXPECT_NE(fits->property("fill").value<QColor>(), wraps->property("fill").value<QColor>());
}

// A library with worked examples: money has four typed ones, date one, someone.else none.
struct SpotlightRig {
    test::TemporaryFolder resources;
    std::shared_ptr<Folders> previous = Platform::folders();
    std::unique_ptr<Rig> rig;
    // `continuous`: the app's clock that runs on in sleep, which the demo line pauses on.
    explicit SpotlightRig(std::shared_ptr<Clock> continuous = {}) {
        test::writeWhole(resources.path() / "LibraryUses.json", R"({
            "community.money": {"uses": [
                {"where": "Mail", "title": "One", "text": "It costs [[/money 5 usd in eur => 4.60 EUR]]."},
                {"where": "Mail", "title": "Two", "text": "[[/money 10 gbp => 11.70 EUR]]"},
                {"where": "Mail", "title": "Three", "text": "[[/money 1 btc => a lot]]"},
                {"where": "Mail", "title": "Four", "text": "[[/money 2 yen => nothing]]"}]},
            "community.date": {"uses": [{"where": "Notes", "title": "Date", "text": "See you [[/date friday => 12 May]]."}]}})");
        Platform::setFolders(std::make_shared<test::TestFolders>(resources.path()));
        rig = std::make_unique<Rig>(std::vector<std::string>{"community.money", "community.date", "someone.else"},
                                    nullptr, nullptr, std::move(continuous));
        rig->model->show(Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}});
    }
    ~SpotlightRig() {
        rig.reset();
        Platform::setFolders(previous);
    }
    SpotlightStage& stage() const { return rig->gallery().stage(); }
    QString chip(int i) const {
        QQuickItem* found = rig->item(QString("example-%1").arg(i));
        return found && found->isVisible() ? found->property("text").toString() : QString();
    }
};

TEST(Spotlight, TheGalleryShowsTheExtensionLastPointedAt) {
    kittest::Messages messages;
    SpotlightRig s;
    Rig& rig = *s.rig;
    ASSERT_TRUE(eventually([&] { return rig.shows("tile-community.date") && rig.shows("spotlight"); }));
    // None pointed at yet: the first shown.
    EXPECT_EQ(rig.text("spotlight-name"), "community.date name");
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(rig.item("spotlight"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->text(QAccessible::Name), "In the spotlight: community.date name");
    EXPECT_TRUE(rig.shows("spotlight-demo")) << "one worked example plays";
    EXPECT_FALSE(rig.shows("spotlight-chips")) << "one example offers no choice";
    EXPECT_FALSE(rig.shows("spotlight-line-box"));
    const auto* line = &s.stage().demoLine();
    EXPECT_EQ(line->labelText(), "Type /date friday, then press Tab, and Moxel writes 12 May.");
    EXPECT_TRUE(rig.shows("spotlight-learn"));
    EXPECT_FALSE(rig.shows("spotlight-unlearn"));

    // Four examples: three chips, the first chosen; a chosen chip plays its example.
    rig.gallery().spotlight("community.money");
    ASSERT_TRUE(eventually([&] { return rig.text("spotlight-name") == "community.money name" && s.chip(2) != ""; }));
    EXPECT_EQ(s.chip(0), "/money 5 usd in eur");
    EXPECT_EQ(s.chip(2), "/money 1 btc");
    EXPECT_EQ(rig.item("example-3"), nullptr);
    EXPECT_TRUE(rig.item("example-0")->property("chosen").toBool());
    QMetaObject::invokeMethod(rig.item("example-2"), "activated");
    ASSERT_TRUE(eventually([&] { return s.stage().example() == 2; }));
    EXPECT_TRUE(rig.item("example-2")->property("chosen").toBool());
    EXPECT_FALSE(rig.item("example-0")->property("chosen").toBool());
    EXPECT_EQ(line->demo()->argument, "1 btc");
    ASSERT_TRUE(eventually([&] { return rig.text("demo-answer") == QString::fromUtf8("\u2192 a lot"); }));
    EXPECT_EQ(rig.text("demo-typed"), line->typed()) << "the row draws the chosen example";
    EXPECT_TRUE(QString("1 btc").startsWith(rig.text("demo-typed")));

    // A search that keeps it in the spotlight keeps the example; another extension starts again.
    rig.gallery().setQuery("money");
    kittest::settle(3);
    EXPECT_EQ(s.stage().example(), 2);
    rig.gallery().setQuery("");
    rig.gallery().spotlight("someone.else");
    ASSERT_TRUE(eventually([&] { return rig.text("spotlight-name") == "someone.else name"; }));
    EXPECT_EQ(s.stage().example(), 0);
    EXPECT_TRUE(rig.shows("spotlight-line-box")) << "no worked example: its line instead";
    EXPECT_FALSE(rig.shows("spotlight-demo"));
    EXPECT_EQ(rig.text("spotlight-line"), QString::fromStdString(s.stage().item()->line()));
    rig.gallery().spotlight("community.money");
    ASSERT_TRUE(eventually([&] { return s.chip(0) != ""; }));
    EXPECT_TRUE(rig.item("example-0")->property("chosen").toBool()) << "back to the first example";

    // "See how it works" opens its page.
    QMetaObject::invokeMethod(rig.item("spotlight-see-how"), "clicked");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-page"); }));
    EXPECT_EQ(ExtensionPages::of(*rig.model).pageShown(), std::optional<std::string>("community.money"));

    QStringList views;
    for (const QString& m : messages.all())
        if (m.contains("/AddOns/") || m.contains("/LibraryBrowser/") || m.contains("QObject::connect")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

// A known extension: "Knows this" with the unlearn link and no pill while the library has no newer
// version; unlearning it takes it off the computer and the spotlight moves on to the first item.
// Teach on a listed one marks it as being learned at once.
TEST(Spotlight, TheCardOfAKnownExtensionUnlearnsIt) {
    SpotlightRig s;
    Rig& rig = *s.rig;
    ASSERT_TRUE(eventually([&] { return rig.shows("spotlight") && rig.libraryRead(); }));
    auto& store = rig.model->extensions().store();
    // A file put on the computer counts as other people's: allowed and switched on, it is known.
    std::filesystem::create_directories(store.directory());
    std::ofstream(store.directory() / "me.notes.js", std::ios::binary) << test::script("me.notes");
    store.setAllowThirdParty(true);
    bool loaded = false;
    store.load([&] { loaded = true; });
    ASSERT_TRUE(eventually([&] { return loaded; }));
    if (store.disabled().contains("me.notes")) store.toggle("me.notes");
    rig.gallery().spotlight("me.notes");
    const auto learn = [&] { return s.stage().card()["learn"].toString(); };
    ASSERT_TRUE(eventually([&] { return learn() == "knows" && rig.shows("spotlight-unlearn"); }))
        << learn().toStdString() << " " << store.installed().size();
    EXPECT_EQ(rig.item("spotlight-learn")->property("state").toString(), "knows");
    EXPECT_FALSE(rig.shows("spotlight-whats-new")) << "no newer version";
    EXPECT_FALSE(rig.shows("spotlight-allow-first"));
    EXPECT_FALSE(s.stage().card()["fromLibrary"].toBool());

    s.stage().unlearn();
    ASSERT_TRUE(eventually([&] { return s.stage().item() && s.stage().item()->id != "me.notes"; }));
    const auto& installed = store.installed();
    EXPECT_TRUE(std::none_of(installed.begin(), installed.end(), [](const auto& p) { return p.id == "me.notes"; }));
    EXPECT_FALSE(std::filesystem::exists(store.directory() / "me.notes.js"));

    rig.gallery().spotlight("community.date");
    ASSERT_TRUE(eventually([&] { return learn() == "canLearn"; }));
    s.stage().teach();
    EXPECT_EQ(learn(), "learning");
    ASSERT_TRUE(eventually([&] { return ExtensionTeaching::of(*rig.model).installing().empty(); }));
}

// The demo line as the gallery shows it, on a hand-driven clock for its cycle and a stepped one
// for its motions: as the answer comes the caret fades out and the answer in, and then the Tab
// key goes down, each over the appear motion's 0.25 s on its ease-out curve; as the next cycle
// starts all are back at once. Reduce Motion switched on draws the finished line at once; with
// Reduce Motion from the start it is there from the first frame and nothing plays.
TEST(Spotlight, TheDemoLinesAnswerAndTabKeyComeWithTheAppearMotion) {
    const int half = int(Motion(Motion::Kind::appear).duration * 1000 * KitAppearance::shared().motionPace() / 2);
    const double eased = CubicCurve{0, 0, 0.58, 1}.valueAt(0.5);
    using Look = std::array<double, 3>;  // how much of the caret, the answer and the key's press shows
    const Look typed{1, 0, 0}, answered{0, 1, 0}, finished{0, 1, 1};
    kittest::Messages messages;
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "Reduce Motion" : "motion");
        kittest::useLook(0, reduced);
        const auto clock = std::make_shared<ManualClock>();
        SpotlightRig s(clock);
        Rig& rig = *s.rig;
        ASSERT_TRUE(eventually([&] { return rig.shows("spotlight-demo") && rig.text("spotlight-name") == "community.date name"; }));
        const DemoLine& line = s.stage().demoLine();
        ASSERT_EQ(line.demo()->argument, "friday");
        QQuickItem* caret = rig.item("demo-caret");
        QQuickItem* answer = rig.item("demo-answer");
        QQuickItem* key = rig.item("demo-key");
        QQuickItem* wash = key ? kittest::Scene::find(key, "pressWash") : nullptr;
        ASSERT_TRUE(caret && answer && wash);
        const auto shown = [](QQuickItem* item) { return item->isVisible() ? item->opacity() : 0.0; };
        const auto looks = [&](const Look& expected) {
            const Look now{shown(caret), shown(answer), shown(wash)};
            for (size_t i = 0; i < now.size(); ++i)
                if (std::abs(now[i] - expected[i]) > 0.03) return ::testing::AssertionFailure() << now[0] << " " << now[1] << " " << now[2];
            return ::testing::AssertionSuccess();
        };
        if (reduced) {
            EXPECT_TRUE(looks(finished));
            kittest::settle(5);
            EXPECT_EQ(line.workers(), 0u) << "nothing plays";
            continue;
        }
        // Each pause of the cycle in turn: the worker sleeps, the clock moves, the next step comes.
        const auto pass = [&](double seconds) {
            ASSERT_TRUE(eventually([&] { return clock->sleepers() >= 1 && line.workers() == 1; }));
            const long long before = line.steps();
            clock->advance(duration(seconds));
            ASSERT_TRUE(eventually([&] { return line.steps() > before; })) << "no step after " << seconds << " s";
        };
        ASSERT_TRUE(eventually([&] { return line.workers() == 1 && line.steps() > 0; }));
        for (double pause : {0.5, 0.06, 0.06, 0.06, 0.06, 0.06, 0.06}) pass(pause);
        test::SteppedTime time;
        const struct {
            const char* what;
            std::function<void()> act;
            Look look;
        } moments[] = {
            {"typed", [&] { time.step(0); }, typed},
            {"the answer begins to come", [&] { pass(0.35); time.step(0); }, typed},
            {"half-way in time, further on its way", [&] { time.step(half); }, Look{1 - eased, eased, 0}},
            {"answered after 0.25 s", [&] { time.step(half); }, answered},
            {"the key begins to go down", [&] { pass(0.8); time.step(0); }, answered},
            {"the key half-way", [&] { time.step(half); }, Look{0, 1, eased}},
            {"the key down after 0.25 s", [&] { time.step(half); }, finished},
            {"a new cycle: all back at once", [&] { pass(3); time.step(0); }, typed},
            {"Reduce Motion: the finished line at once", [&] { kittest::useLook(0, true); time.step(0); }, finished},
        };
        for (const auto& m : moments) {
            m.act();
            EXPECT_TRUE(looks(m.look)) << m.what;
        }
    }
    kittest::useLook(0, false);
    QStringList views;
    for (const QString& m : messages.all())
        if (m.contains("/AddOns/") || m.contains("/Kit/")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

// The spotlight of an extension with examples, light and dark, under reduced motion (the finished
// line), against the reviewed pictures (MOXEL_UPDATE_REFERENCES=1 writes them afresh).
TEST(SpotlightLook, TheCardLooksAsReviewed) {
    for (bool dark : {false, true}) {
        DesktopLook look;
        look.dark = dark;
        look.reduceMotion = true;
        KitAppearance::shared().setDesktop(look);
        {
            SpotlightRig s;
            Rig& rig = *s.rig;
            ASSERT_TRUE(eventually([&] { return rig.shows("spotlight"); }));
            rig.gallery().spotlight("community.money");
            ASSERT_TRUE(eventually([&] { return s.chip(2) != ""; }));
            kittest::settle(20);
            const QImage shot = rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32);
            QQuickItem* card = rig.item("spotlight");
            const QRectF area = card->mapRectToScene(QRectF(-12, -12, card->width() + 24, card->height() + 24));
            EXPECT_TRUE(testing::looksAsReviewed(shot.copy(area.toAlignedRect()),
                                                 QString(MOXEL_ADDONS_REFERENCES) + QString("/spotlight-%1.png").arg(dark ? "dark" : "light")));
        }
    }
    KitAppearance::shared().setDesktop(DesktopLook{});
}

}  // namespace
}  // namespace moxel
