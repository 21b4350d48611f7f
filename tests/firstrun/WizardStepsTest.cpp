// The first two steps of the wizard as drawn: the welcome step's scripted demonstration played
// beat by beat (what the line shows and which cap is down after each wait), its Reduce Motion
// form, the steps to come, the keys step's still sample and its rows, and the rows' frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <functional>
#include <QQuickItem>
#include <QQuickWindow>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "Design/Palette.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Kit/Optical.h"
#include "Onboarding/OnboardingModel.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/SystemModel.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

void settle(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

void useMotion(bool reduce, bool dark = false) {
    DesktopLook look;
    look.reduceMotion = reduce;
    look.dark = dark;
    KitAppearance::shared().setDesktop(look);
}

class OnDeviceModel final : public SystemModel {
public:
    std::string name() const override { return "On-device"; }
    std::string id() const override { return "system.model"; }
    SystemModelAvailability availability() const override { return SystemModelAvailability::available; }
    std::string transform(const std::string&, const std::string&, const std::vector<Turn>&, int, double, bool,
                          std::stop_token) override {
        return {};
    }
    std::string completion(const CompletionRequest&, std::stop_token) override { return {}; }
};

struct Wizard {
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;

    explicit Wizard(int step, bool systemModel = false) {
        testing::qtApp();
        static bool once = [] {
            BrandFonts::registerFonts();
            Kit::registerTypes();
            return true;
        }();
        (void)once;
        store->set(PreferenceValue(int64_t(step)), "onboardingStep");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        addDesktopServices(options);
        if (systemModel) options.seams.systemModel = std::make_shared<OnDeviceModel>();
        model = std::make_unique<AppModel>(std::move(options));
        window = std::make_unique<MainWindow>(*model);
        window->open();
        settle();
    }
    ~Wizard() {
        window.reset();
        model.reset();
    }
    QQuickItem* find(const QString& name, QQuickItem* from = nullptr) {
        if (!from) {
            auto* w = qobject_cast<QQuickWindow*>(window->window());
            if (!w) return nullptr;
            from = w->contentItem();
        }
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = find(name, child)) return found;
        return nullptr;
    }
    std::vector<QQuickItem*> all(const QString& name, QQuickItem* from) {
        std::vector<QQuickItem*> out;
        if (from->objectName() == name) out.push_back(from);
        for (QQuickItem* child : from->childItems())
            for (QQuickItem* found : all(name, child)) out.push_back(found);
        return out;
    }
};

QString str(QObject* o, const char* property) { return o ? o->property(property).toString() : QString("<none>"); }

// A pass of the demonstration, played by hand: after each beat, what the line shows and what is
// held, at the time the beat comes (milliseconds from the pass's start).
TEST(WelcomeDemo, APassTypesGuessesAndTakesTheWordsOnTheBeat) {
    useMotion(false);
    Wizard wizard(0);
    QQuickItem* demo = wizard.find("welcome-demo");
    ASSERT_TRUE(demo);
    QObject* player = demo->findChild<QObject*>("demo-player");
    ASSERT_TRUE(player);
    player->setProperty("running", false);
    demo->setProperty("beat", 0);

    const QString typed = QString::fromUtf8("Thanks for the notes. I\u2019ll send it");
    ASSERT_EQ(typed.size(), 34);
    struct Moment {
        int at;  // ms from the pass's start
        QString typedText;
        QString guessText;
        const char* pressed;
    };
    const Moment moments[] = {
        {0, "", "", ""},
        {600, "T", "", ""},
        {1808, typed, "", ""},                                    // the 34th character, no grey yet
        {2290, typed, " by Friday morning.", ""},                 // 482 ms after the last character
        {3590, typed + " by", " Friday morning.", "word"},       // the word key down, one word taken
        {3760, typed + " by", " Friday morning.", ""},
        {4760, typed + " by Friday morning.", "", "all"},        // the all key down, the rest taken
        {4930, typed + " by Friday morning.", "", ""},
        {7530, "", "", ""},                                       // the next pass, from an empty line
    };
    int clock = 0;
    size_t next = 0;
    for (int beats = 0; beats < 200 && next < std::size(moments); ++beats) {
        QVariant wait;
        ASSERT_TRUE(QMetaObject::invokeMethod(demo, "advance", Q_RETURN_ARG(QVariant, wait)));
        // The state the beat set holds from `clock` on.
        while (next < std::size(moments) && moments[next].at <= clock) {
            if (moments[next].at == clock) {
                const Moment& m = moments[next];
                EXPECT_EQ(str(demo, "typedText"), m.typedText) << m.at;
                EXPECT_EQ(str(demo, "guessText"), m.guessText) << m.at;
                EXPECT_EQ(str(demo, "pressed"), m.pressed) << m.at;
            }
            ++next;
        }
        clock += wait.toInt();
    }
    EXPECT_EQ(next, std::size(moments));

    // The line draws what the scene says, and the caps go down with it.
    demo->setProperty("beat", 0);
    for (int i = 0; i < 34 + 4; ++i) {
        QVariant wait;
        QMetaObject::invokeMethod(demo, "advance", Q_RETURN_ARG(QVariant, wait));
    }
    settle();
    QQuickItem* line = wizard.find("demo-line", demo);
    ASSERT_TRUE(line);
    EXPECT_EQ(str(line, "typed"), typed + " by");
    EXPECT_EQ(str(line, "guess"), " Friday morning.");
    EXPECT_TRUE(wizard.find("demo-word-key", demo)->property("pressed").toBool());
    EXPECT_FALSE(wizard.find("demo-all-key", demo)->property("pressed").toBool());
}

TEST(WelcomeDemo, UnderReduceMotionTheWholeExampleShowsAndNothingPlays) {
    useMotion(true);
    Wizard wizard(0);
    QQuickItem* demo = wizard.find("welcome-demo");
    ASSERT_TRUE(demo);
    EXPECT_EQ(str(demo, "typedText"), QString::fromUtf8("Thanks for the notes. I\u2019ll send it"));
    EXPECT_EQ(str(demo, "guessText"), " by Friday morning.");
    EXPECT_EQ(str(demo, "pressed"), "");
    QObject* player = demo->findChild<QObject*>("demo-player");
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->property("running").toBool());
    useMotion(false);
}

// Beside each key's caps, the words of the legend sit on their optical centre as the kit measures
// it (half the x-height and the kit's optical line above the baseline) at the caps' middle, not
// with the middle of their text box there.
TEST(WelcomeDemo, LegendWordsSitOnTheCapsOpticalMiddle) {
    useMotion(true);
    Wizard wizard(0);
    QQuickItem* demo = wizard.find("welcome-demo");
    ASSERT_TRUE(demo);
    const struct {
        const char* caps;
        const char* words;
    } legends[] = {{"demo-word-key", "takes the next word"}, {"demo-all-key", "takes all of it"}};
    std::function<QQuickItem*(QQuickItem*, const QString&)> textOf = [&](QQuickItem* from, const QString& words) -> QQuickItem* {
        if (from->inherits("QQuickText") && from->property("text").toString() == words) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = textOf(child, words)) return found;
        return nullptr;
    };
    for (const auto& legend : legends) {
        SCOPED_TRACE(legend.words);
        QQuickItem* caps = wizard.find(legend.caps, demo);
        QQuickItem* words = textOf(demo, legend.words);
        ASSERT_TRUE(caps && words);
        const double capsMiddle = caps->mapToScene({0, caps->height() / 2}).y();
        const double baseline = words->mapToScene({0, words->baselineOffset()}).y();
        const double centre = baseline - Optical::xHalf(words->property("font").value<QFont>()) - Optical::line();
        EXPECT_NEAR(centre, capsMiddle, 0.01);
    }
    useMotion(false);
}

TEST(WelcomeStep, StepsToComeSayWhetherTheModelIsDownloadedOrChosen) {
    useMotion(true);
    struct Case {
        bool systemModel;
        const char* second;
    } cases[] = {{false, "Download a writing model"}, {true, "Choose a writing model"}};
    for (const Case& c : cases) {
        Wizard wizard(0, c.systemModel);
        QQuickItem* list = wizard.find("steps-to-come");
        ASSERT_TRUE(list);
        QStringList texts;
        for (QQuickItem* t : wizard.all("row-text", list)) texts << str(t, "text");
        EXPECT_EQ(texts, QStringList({"Choose your keys", c.second, "Allow access in your other apps"})) << c.systemModel;
    }
    useMotion(false);
}

// The keys step: a still sample of a guess with the explanation in its box, then four rows closed
// by hairlines at both ends.
TEST(KeysStep, StillSampleAboveTheRowsOfKeys) {
    useMotion(true);
    Wizard wizard(1);
    QQuickItem* sample = wizard.find("keys-sample");
    ASSERT_TRUE(sample);
    QQuickItem* line = wizard.find("keys-sample-line", sample);
    ASSERT_TRUE(line);
    EXPECT_EQ(str(line, "typed"), QString::fromUtf8("Thanks for the notes. I\u2019ll send it"));
    EXPECT_EQ(str(line, "guess"), " by Friday morning.");
    EXPECT_TRUE(line->property("serif").toBool());
    EXPECT_EQ(line->property("size").toDouble(), 19);
    EXPECT_TRUE(wizard.find("keys-explanation", sample));

    QQuickItem* rows = wizard.find("keys-rows");
    ASSERT_TRUE(rows);
    EXPECT_GE(rows->mapToScene({0, 0}).y(), sample->mapToScene({0, sample->height()}).y());
    QStringList texts;
    for (QQuickItem* t : wizard.all("row-text", rows)) texts << str(t, "text");
    EXPECT_EQ(texts, QStringList({"Take the next word", "Take all of it", "Not now. Or just keep typing.",
                                  "Types a template you saved: "}));
    int lines = 0;
    for (const char* name : {"row-top-line", "row-bottom-line"})
        for (QQuickItem* l : wizard.all(name, rows)) lines += l->isVisible() ? 1 : 0;
    EXPECT_EQ(lines, 5);  // above each of the four rows and below the last
    for (QQuickItem* row : rows->childItems())
        if (row->objectName().isEmpty() && row->height() > 0) EXPECT_GE(row->height(), 50);
    useMotion(false);
}

// The sample lines draw in the wizard's own look: in the dark the typed words are light.
TEST(KeysStep, SampleLinesFollowTheWizardsLook) {
    for (bool dark : {false, true}) {
        useMotion(true, dark);
        for (int step : {0, 1}) {
            Wizard wizard(step);
            QQuickItem* line = wizard.find(step == 0 ? "demo-line" : "keys-sample-line");
            ASSERT_TRUE(line);
            auto* typed = line->property("typedItem").value<QQuickItem*>();
            auto* guess = line->property("guessItem").value<QQuickItem*>();
            ASSERT_TRUE(typed && guess);
            EXPECT_EQ(typed->property("color").value<QColor>(), Palette::ink(dark)) << dark << step;
            EXPECT_EQ(guess->property("color").value<QColor>(), Palette::ghost(dark)) << dark << step;
        }
    }
    useMotion(false);
}

// A step change takes the old step away and fades the new one in; under Reduce Motion the new
// step is there at once.
TEST(WizardFrame, AStepChangeFadesTheNewStepInUnlessMotionIsReduced) {
    for (bool reduce : {false, true}) {
        useMotion(reduce);
        Wizard wizard(0);
        wizard.model->setOnboardingStep(1);
        QQuickItem* body = wizard.find("step-body");
        ASSERT_TRUE(body);
        EXPECT_TRUE(wizard.find("keys-step", body)) << reduce;
        EXPECT_FALSE(wizard.find("welcome-step", body)) << reduce;
        // The header comes in again with the step.
        QQuickItem* header = wizard.find("header-reveal");
        ASSERT_TRUE(header);
        QQuickItem* revealed = wizard.find("revealed", header);
        ASSERT_TRUE(revealed);
        if (reduce) {
            EXPECT_EQ(body->opacity(), 1.0);
            EXPECT_EQ(revealed->opacity(), 1.0);
        } else {
            EXPECT_LT(body->opacity(), 1.0);
            EXPECT_LT(revealed->opacity(), 1.0);
        }
    }
    useMotion(false);
}

}  // namespace
}  // namespace moxel
