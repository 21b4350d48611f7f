// The counts views on their model: the rows' three forms, the switch, the popover's weeks, the
// Home note telling the counts once and closing; every view loads without a warning and passes
// qmllint; the rows, the popover, the note and what a sent week reads look as reviewed, light and
// dark; the main window hands the views the counts of its company.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>

#include <QQmlContext>

#include "App/AppModel.h"
#include "CompanyPage/TeamCountsModel.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "Platform/MemoryPreferences.h"
#include "kit/KitScene.h"
#include "support/ImageDifference.h"
#include "support/QmlLint.h"
#include "templates/TemplateTestSupport.h"
#include "support/SourceTree.h"
#include "App/AppModelOptions.h"

using namespace moxel;
using namespace moxel::test;
using namespace moxel::kittest;

namespace {

const char* welcomeID = "3f2504e0-4f89-41d3-9a0c-0305e82c33a1";
// A template of no team pack: its uses count among the templates no longer in the packs.
const char* unpackedID = "3f2504e0-4f89-41d3-9a0c-0305e82c33b2";

// A model over real counts and preferences in memory. The view model refers to counts and counts
// reads clock through this object, so the three live together; model is declared last and is
// therefore destroyed first.
struct Counts {
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    Date clock = *Calendar{}.date(2025, 3, 12) + std::chrono::hours(10);
    TeamCounts counts{preferences, [this] { return clock; }, Calendar{}};
    std::unique_ptr<TeamCountsModel> model;
    Counts() {
        kitApp();
        model = std::make_unique<TeamCountsModel>(counts, nullptr, "Fernhill", "en_GB");
        // The packs the view model takes titles from. A use of welcomeID finds its template here
        // and a use of unpackedID does not.
        model->teamPacks = [] {
            Template welcome = makeTemplate("welcome", "Welcome aboard", welcomeID);
            // The title differs from the template's text, so a test that reads a line can tell
            // which of the two was shown.
            welcome.title = "Welcome a new client";
            return std::vector<TemplatePack>{makePack("team.desk", "Desk", {welcome})};
        };
    }
};

// One QML file on show in a window of its own. Members are destroyed in reverse order, so the
// window goes before the root item and the root before the engine that made it.
struct View {
    // Members are initialised in the order they stand, so this one runs kitApp() before the engine
    // is built. Qt needs its application object before a window can be made.
    bool app = (kitApp(), true);
    std::unique_ptr<QQmlEngine> engine = std::make_unique<QQmlEngine>();
    std::unique_ptr<QObject> root;
    std::unique_ptr<QQuickWindow> window;
    // Built before the constructor's body runs, so it is already there when the QML is loaded.
    Messages messages;
    View(const char* file, TeamCountsModel* model, QSize size) {
        QQmlComponent component(engine.get(), QUrl(QString("qrc:/ambermoxel/CompanyPage/qml/") + file));
        // The model is handed over at creation, so bindings on counts have it the first time they
        // are evaluated. Setting it afterwards would let them run once without a model.
        root.reset(component.createWithInitialProperties({{"counts", QVariant::fromValue<QObject*>(model)}}));
        // An EXPECT, since an ASSERT returns from its function and cannot be used in a
        // constructor.
        EXPECT_TRUE(root) << component.errorString().toStdString();
        window = std::make_unique<QQuickWindow>();
        window->setColor(Qt::white);
        if (auto* item = qobject_cast<QQuickItem*>(root.get())) {
            // This sets the visual parent alone. The root still belongs to the unique_ptr above.
            item->setParentItem(window->contentItem());
            // Placed from the bottom: 20 from the left, with its lower edge 20 above the window's.
            // In a window 200 high, an item of height 100 gets y = 200 - 100 - 20 = 80.
            item->setPosition({20, qreal(size.height()) - item->height() - 20});
        }
        window->resize(size);
        window->show();
        settle(10);
    }
    QQuickItem* find(const char* name) const { return Scene::find(qobject_cast<QQuickItem*>(root.get()), name); }
    // A missing item gives a text with its name in it, so the failed comparison says what was not
    // found.
    QString text(const char* name) const {
        auto* item = find(name);
        return item ? item->property("text").toString() : QString("<none: %1>").arg(name);
    }
};

// The admins' service, taking every week it is sent.
struct TakingService final : TeamService {
    std::vector<std::pair<std::string, std::map<std::string, int64_t>>> sent;
    std::optional<CompanyMembership> membership() const override { return std::nullopt; }
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>&) override { return std::nullopt; }
    std::optional<VerifiedTeamPack> teamPack(const std::string&) const override { return std::nullopt; }
    std::optional<CompanyDetails> companyDetails(const std::string&) const override { return std::nullopt; }
    TemplateCountsAnswer sendTemplateCounts(const std::string& week, const std::map<std::string, int64_t>& uses) override {
        sent.emplace_back(week, uses);
        return TemplateCountsAnswer::counted;
    }
};

// Compares the window with a stored picture, or stores a new one. The ASSERTs leave this function
// but not the test that called it, so that test runs on to its later pictures.
void compare(QQuickWindow* window, const QString& file) {
    // With the variable set to 1, the picture just taken becomes the reference and nothing is
    // compared in that run.
    const bool update = qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1;
    // Both pictures are brought to the same format without alpha, so only the colours can make a
    // difference.
    QImage shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    const QString path = QString(MOXEL_TEAM_REFERENCES) + "/" + file;
    if (update) {
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        return;
    }
    QImage reference(path);
    ASSERT_FALSE(reference.isNull()) << "no reference image " << path.toStdString();
    double share = moxel::testing::differing(shot, reference.convertToFormat(QImage::Format_RGB32), 24);
    // Up to one pixel in a hundred may differ: of 600 by 560 pixels, 3,360. Above that the picture
    // is also saved in the temporary folder under the reference's name, to be laid beside it.
    if (share > 0.01) shot.save(QString(::testing::TempDir().c_str()) + "/" + file);
    EXPECT_LE(share, 0.01) << file.toStdString() << ": " << share * 100 << "% of the pixels differ";
}

}  // namespace

// The block outranks the company's switch: in the second case the company counts, yet the row
// names IT and the controls are hidden. Being told is not needed for the controls, as the third
// case shows.
TEST(TeamCountsViews, RowsTakeTheirFormFromTheCounts) {
    struct Case {
        const char* what;
        bool on;
        std::optional<PreferenceValue> block;
        const char* detail;
        bool controls;
    } cases[] = {
        {"off", false, std::nullopt, "Off. Nothing about how you use templates leaves this computer.", false},
        {"blocked while the company counts", true, PreferenceValue(" NO "), "Off on this computer, set by Fernhill IT.", false},
        {"on, the user not told yet", true, std::nullopt,
         "On, set by Fernhill\u2019s admins. Once a week, this computer sends how many times each of Fernhill\u2019s templates was used: "
         "numbers, no words. Admins see the team\u2019s totals, never this computer\u2019s.",
         true},
    };
    for (const Case& c : cases) {
        Counts counts;
        if (c.block) counts.preferences->set(*c.block, TeamCounts::blockKey);
        // In the off case the counts have heard no reply whatever, which reads the same as a
        // company that does not count.
        if (c.on) counts.counts.heard(true, "lid-1");
        View view("TeamCountsRows.qml", counts.model.get(), {600, 200});
        SCOPED_TRACE(c.what);
        EXPECT_EQ(view.messages.all(), QStringList());
        EXPECT_EQ(view.find("countsRow")->property("title").toString(), "Team template counts");
        EXPECT_EQ(view.find("countsRow")->property("detail").toString(), QString::fromUtf8(c.detail));
        // isVisible() is also false when an item above it is hidden, so this holds whether the
        // control or its container is what goes away.
        EXPECT_EQ(view.find("countThisMac")->isVisible(), c.controls);
        EXPECT_EQ(view.find("whatsSentButton")->isVisible(), c.controls);
    }
}

TEST(TeamCountsViews, TheSwitchAndThePopoverFollowTheCounts) {
    Counts counts;
    counts.counts.heard(true, "lid-1");
    View view("TeamCountsRows.qml", counts.model.get(), {600, 200});
    // Not told yet: nothing counted, and the popover says so.
    view.find("whatsSentButton")->setProperty("text", view.find("whatsSentButton")->property("text"));
    // The signal is raised directly, so the handler runs without a mouse event or a position on
    // the screen.
    QMetaObject::invokeMethod(view.find("whatsSentButton"), "clicked");
    settle(5);
    ASSERT_TRUE(view.find("whatsSentPopover")->isVisible());
    // Both weeks have an item named emptyText, so the search has to start at the week that is
    // meant.
    EXPECT_EQ(Scene::find(view.find("lastWeek"), "emptyText")->property("text").toString(), "Nothing sent yet.");
    EXPECT_EQ(Scene::find(view.find("thisWeek"), "emptyText")->property("text").toString(), "Not counting on this computer.");
    EXPECT_EQ(view.text("sendsSubtitle"), QString::fromUtf8("Only Fernhill\u2019s team templates are counted, as numbers."));

    // Switched on by the user: told, counted, and the popover shows the uses.
    QMetaObject::invokeMethod(view.find("countThisMac"), "toggled", Q_ARG(bool, false));
    settle(5);
    EXPECT_FALSE(counts.counts.thisMac());
    EXPECT_EQ(view.find("countThisMac")->property("detail").toString(), "Off. This computer sends nothing.");
    // told() is not called here. The uses typed next are counted all the same, so turning the
    // switch on is itself taken as the user knowing.
    QMetaObject::invokeMethod(view.find("countThisMac"), "toggled", Q_ARG(bool, true));
    counts.counts.typed(welcomeID);
    counts.counts.typed(welcomeID);
    counts.counts.typed(unpackedID);
    settle(5);
    // The text for a week not yet sent is longer than before, because this computer is now
    // counting and a sending lies ahead.
    EXPECT_EQ(Scene::find(view.find("lastWeek"), "emptyText")->property("text").toString(),
              "Nothing sent yet. A week goes at the first check after it ends.");
    QStringList lines;
    // The week's item can have other children than its lines, so they are picked by name. Their
    // order among the children is the order compared below.
    for (QQuickItem* item : view.find("thisWeek")->childItems())
        if (item->objectName() == "line")
            lines << Scene::find(item, "lineTitle")->property("text").toString() + "=" +
                         Scene::find(item, "lineUses")->property("text").toString();
    // Two uses of the template in the pack appear under its title. The one of unpackedID has no
    // template to take a title from and goes into the last line.
    EXPECT_EQ(lines, QStringList({"Welcome a new client=2", "Templates no longer in the packs=1"}));
    EXPECT_EQ(view.messages.all(), QStringList());
}

TEST(TeamCountsViews, TheHomeNoteTellsOnceAndClosesWithOK) {
    Counts counts;
    counts.counts.heard(true, "lid-1");
    ASSERT_TRUE(counts.model->noteDue());
    // Asking whether the note is due does not count as telling. That happens when the note is on
    // the screen, below.
    EXPECT_FALSE(counts.counts.state().told.has_value());
    View view("TeamCountsNote.qml", counts.model.get(), {620, 160});
    EXPECT_EQ(view.messages.all(), QStringList());
    settle(5);
    EXPECT_TRUE(counts.counts.state().told.has_value());  // shown: the user has been told
    EXPECT_EQ(view.text("noteTitle"), "Fernhill counts how often its templates are used");
    QMetaObject::invokeMethod(view.find("noteOK"), "clicked");
    settle(5);
    // Checked on the counts as well as on the view: a note that merely hid itself would be due
    // again the next time.
    EXPECT_FALSE(counts.counts.noteDue());
    EXPECT_FALSE(qobject_cast<QQuickItem*>(view.root.get())->isVisible());
}

TEST(TeamCountsViews, ViewsPassQmllint) {
    // The tool may be absent on a machine that builds the program. The test is then reported as
    // skipped, not as passed.
    if (!qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(qmlLintFindings(programViews({"CompanyPage/qml/TeamCountsRows.qml", "CompanyPage/qml/TeamCountsNote.qml",
                                            "CompanyPage/qml/WhatsSent.qml", "CompanyPage/qml/WhatsSentWeek.qml",
                                            "CompanyPage/qml/WhatsSentPopover.qml"})),
              "");
}

TEST(TeamCountsLook, RowsPopoverAndNoteLookAsReviewed) {
    for (bool dark : {false, true}) {
        // The look is set before the views are made and holds beyond this test, so it is put back
        // to 0 after the loop.
        useLook(dark ? 1 : 0);
        Counts counts;
        counts.counts.heard(true, "lid-1");
        // Closing the note is enough for counting to start: no told() comes before the uses typed
        // below.
        counts.counts.closeNote();
        counts.counts.typed(welcomeID);
        counts.counts.typed(unpackedID);
        counts.counts.typed(welcomeID);
        {
            // The window has its own block, so it is gone before the note's window opens. The
            // extra height leaves room for more than the rows.
            View rows("TeamCountsRows.qml", counts.model.get(), {600, 560});
            rows.window->setColor(dark ? QColor(30, 28, 26) : QColor(250, 248, 244));
            // Set on the root item itself, in place of a click on the button.
            rows.root->setProperty("showing", true);
            settle(20);
            compare(rows.window.get(), QString("rows-%1.png").arg(dark ? "dark" : "light"));
        }
        // New counts with their own preferences. The note of the ones above is closed, so it would
        // not be shown.
        Counts fresh;
        fresh.counts.heard(true, "lid-1");
        View note("TeamCountsNote.qml", fresh.model.get(), {620, 170});
        note.window->setColor(dark ? QColor(30, 28, 26) : QColor(250, 248, 244));
        settle(20);
        compare(note.window.get(), QString("note-%1.png").arg(dark ? "dark" : "light"));
    }
    useLook(0);
}

// "What this computer sends" once a week has gone: the day it was sent, its week and its uses,
// and this week, nothing used yet.
TEST(TeamCountsLook, WhatsSentAfterAWeekWentLooksAsReviewed) {
    for (bool dark : {false, true}) {
        useLook(dark ? 1 : 0);
        Counts counts;
        counts.counts.heard(true, "lid-1");
        counts.counts.closeNote();
        counts.counts.typed(welcomeID);
        counts.counts.typed(welcomeID);
        counts.counts.typed(welcomeID);
        counts.counts.typed(unpackedID);
        // The counts read this clock through a function, so moving it moves them: from Wednesday
        // 12 March to Wednesday 19 March. The uses typed before now lie in a week that has ended,
        // that of Monday 10 March.
        counts.clock += std::chrono::days(7);
        TakingService service;
        // Sent before the view is made, so the view starts from a state that already has a sent
        // week.
        counts.counts.send(service);
        // One request: the week of 10 March. The week of 17 March is still running and is held
        // back.
        ASSERT_EQ(service.sent.size(), 1u);
        ASSERT_TRUE(counts.counts.state().sent.has_value());
        View view("WhatsSent.qml", counts.model.get(), {380, 310});
        view.window->setColor(dark ? QColor(30, 28, 26) : QColor(250, 248, 244));
        settle(20);
        EXPECT_EQ(view.messages.all(), QStringList());
        EXPECT_EQ(view.find("lastWeek")->property("title").toString(), "Sent Wednesday, 19 March");
        EXPECT_EQ(view.find("lastWeek")->property("subtitle").toString(), "Week of 10 March");
        // This differs from the text for a computer that is not counting: counting is on, and the
        // new week is empty.
        EXPECT_EQ(Scene::find(view.find("thisWeek"), "emptyText")->property("text").toString(), "No team template used yet.");
        compare(view.window.get(), QString("whats-sent-%1.png").arg(dark ? "dark" : "light"));
    }
    useLook(0);
}

// The main window gives the views the counts of the company that set this computer up, under
// "teamCounts", and nothing without one.
TEST(TeamCountsViews, TheMainWindowOffersTheCountsOfItsCompany) {
    for (bool company : {true, false}) {
        kitApp();
        auto store = std::make_shared<MemoryPreferences>();
        store->set(PreferenceValue(true), "onboardingComplete");
        if (company) {
            store->set(PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")}, {"org", PreferenceValue("Fernhill")}}),
                       "companyMembership");
            store->setForced({"companyMembership"});
        }
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        addDesktopServices(options);
        // The options are moved into the model, so whatever they need has to be added before this
        // line.
        AppModel model(std::move(options));
        {
            // The window refers to the model. The inner block ends its life first.
            MainWindow window(model);
            window.open();
            settle();
            ASSERT_TRUE(window.window());
            QQmlContext* context = QQmlEngine::contextForObject(window.window());
            ASSERT_TRUE(context);
            // Without a company the property holds no object: the cast then gives null, so one
            // comparison with company covers both cases.
            auto* counts = qobject_cast<TeamCountsModel*>(context->contextProperty("teamCounts").value<QObject*>());
            EXPECT_EQ(counts != nullptr, company);
            if (counts) {
                EXPECT_EQ(counts->org(), "Fernhill");
                // The reply is given to the application's counts and seen through the object the
                // views hold, which shows that the two are joined.
                model.teamCounts().heard(true, "lid-1");
                EXPECT_TRUE(counts->noteDue());
            }
        }
    }
}
