// The status icon over the real app model (offscreen, no status area): what the icon shows, the
// clicks, the panel opened and closed, and the notice card hung under the remembered click.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "App/AppModel.h"
#include "Kit/KitRegistration.h"
#include "Notices/MenuNoticeWindow.h"
#include "Panel/MenuBarPanel.h"
#include "Panel/PanelTemplateList.h"
#include "StatusItem/StatusItem.h"
#include "appmodel/AppModelFakes.h"
#include "support/QtTestApp.h"
#include "support/QmlLint.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

bool pumpUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct StatusRig {
    moxel::testing::DesktopFakes fakes;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<StatusItem> item;
    int mainWindowOpened = 0;
    int quits = 0;
    double now = 100;
    QPointF pointer{640, 4};  // in the top bar: an offscreen screen reserves none, so within 6 of its top
    QStringList warnings;

    explicit StatusRig(PreferenceTable stored = {}) {
        moxel::testing::qtApp();
        Kit::registerTypes();
        for (auto& [key, value] : stored) store->set(value, key);
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        fakes.fill(options);
        model = std::make_unique<AppModel>(std::move(options));
        StatusItem::Hooks hooks;
        hooks.openMainWindow = [this] { ++mainWindowOpened; };
        hooks.quit = [this] { ++quits; };
        hooks.trayAvailable = [] { return false; };
        hooks.pointer = [this] { return pointer; };
        hooks.now = [this] { return now; };
        item = std::make_unique<StatusItem>(*model, std::move(hooks));
        item->start();
        QObject::connect(item->engine(), &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (auto& w : list) warnings << w.toString();
        });
    }
    ~StatusRig() {
        item.reset();
        model->stop();
    }
};

TEST(StatusItem, ShowsTheMarkOrTheNoticeAndGreysWhileOff) {
    StatusRig rig;
    EXPECT_FALSE(rig.item->available());
    EXPECT_EQ(rig.item->symbolShown(), "text.cursor");
    EXPECT_FALSE(rig.item->greyed());
    EXPECT_EQ(rig.item->toolTip().toStdString(), StatusItem::onTip);

    rig.item->clicked(StatusItem::Click::middle);
    EXPECT_TRUE(rig.model->paused());
    EXPECT_TRUE(rig.item->greyed());
    EXPECT_EQ(rig.item->toolTip().toStdString(), StatusItem::offTip);

    // A notice takes precedence over the greyed look.
    rig.model->notices().say("Tea", "Steep it", "cup.and.saucer");
    EXPECT_EQ(rig.item->symbolShown(), "cup.and.saucer");
    EXPECT_FALSE(rig.item->greyed());
    EXPECT_EQ(rig.item->toolTip(), "Tea \u2014 Steep it");
    // An unknown symbol still draws (the bell).
    EXPECT_FALSE(StatusItem::symbolIcon("no.such.symbol", false, false).isNull());
}

TEST(StatusItem, NoticeHangsUnderTheClickAndASecondaryClickDismissesIt) {
    StatusRig rig;
    rig.item->clicked(StatusItem::Click::secondary);  // remembers the click; opens the main window
    EXPECT_EQ(rig.mainWindowOpened, 1);
    ASSERT_TRUE(rig.item->rememberedClick());
    // Two notices within 0.2 s: only the second is placed.
    rig.model->notices().say("First", "", "bell");
    rig.model->notices().say("Second", "now", "bell");
    auto* card = rig.item->noticeWindow();
    ASSERT_TRUE(pumpUntil([&] { return card->isShown(); }));
    EXPECT_EQ(card->window()->property("title").toString(), "Second");
    EXPECT_NEAR(card->window()->x() + card->window()->width() / 2.0, 640, 1);
    // Placed again with no move: nothing changes.
    const QPoint before = card->window()->position();
    rig.item->placeNotice(false);
    EXPECT_EQ(card->window()->position(), before);

    rig.item->clicked(StatusItem::Click::secondary);
    EXPECT_FALSE(card->isShown());
    EXPECT_FALSE(rig.model->notices().shown()) << "the click did not dismiss the notice";
    EXPECT_EQ(rig.mainWindowOpened, 1);
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

TEST(StatusItem, TheRememberedClickFollowsTheScreensRightEdge) {
    // The offscreen screen is 800 wide: the click 40 points left of a stored right edge of 1920.
    StatusRig rig({{StatusItem::clickKey, PreferenceValue(PreferenceList{PreferenceValue(1880.0), PreferenceValue(1920.0)})}});
    ASSERT_TRUE(rig.item->savedClick());
    EXPECT_DOUBLE_EQ(rig.item->savedClick()->x(), 800 - 40);
    for (auto bad : {PreferenceValue(PreferenceList{PreferenceValue(1.0), PreferenceValue(2.0), PreferenceValue(3.0)}),
                     PreferenceValue(std::string("right"))}) {
        StatusRig other({{StatusItem::clickKey, bad}});
        EXPECT_FALSE(other.item->savedClick());
    }
}

TEST(StatusItem, APrimaryClickTogglesThePanelButNotTheClickThatClosedIt) {
    StatusRig rig;
    rig.item->clicked(StatusItem::Click::primary);
    ASSERT_TRUE(rig.item->panelShown());
    auto* window = rig.item->panelWindow();
    EXPECT_EQ(window->width(), 344);
    auto* finder = window->findChild<QQuickItem*>("panel-find");
    ASSERT_TRUE(finder);
    EXPECT_TRUE(window->findChild<QObject*>("menu-bar-panel") || window->objectName() == "menu-bar-panel");

    rig.item->clicked(StatusItem::Click::primary);
    EXPECT_FALSE(rig.item->panelShown());
    rig.now += 0.3;
    rig.item->clicked(StatusItem::Click::primary);
    EXPECT_FALSE(rig.item->panelShown()) << "reopened by the click that closed it";
    rig.now += 0.3;
    rig.item->clicked(StatusItem::Click::primary);
    EXPECT_TRUE(rig.item->panelShown());

    // The foot's Quit and Settings.
    rig.item->panel()->openSettings();
    EXPECT_FALSE(rig.item->panelShown());
    EXPECT_EQ(rig.mainWindowOpened, 1);
    EXPECT_EQ(rig.model->destination().tab, MainTab::settings);
    rig.now += 1;
    rig.item->clicked(StatusItem::Click::primary);
    rig.item->panel()->quit();
    EXPECT_EQ(rig.quits, 1);
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

// The panel's head and rows follow the model: paused with no model, the idle dot, the disabled
// switch and the row that leads to a model.
TEST(StatusItem, ThePanelTellsWhatStandsInTheWay) {
    StatusRig rig;
    rig.item->clicked(StatusItem::Click::primary);
    auto* panel = rig.item->panel();
    ASSERT_TRUE(panel);
    if (rig.model->moxelStatus() == MoxelStatus::noModel) {
        EXPECT_EQ(panel->tone(), "idle");
        EXPECT_FALSE(panel->switchEnabled());
        EXPECT_EQ(panel->switchTip(), "Choose a model to turn suggestions on");
        ASSERT_FALSE(panel->rows().isEmpty());
        EXPECT_EQ(panel->rows()[0].toMap()["title"].toString(), "Choose a model\u2026");
        panel->activateRow("model");
        EXPECT_FALSE(rig.item->panelShown());
        EXPECT_EQ(rig.model->destination().settings, SettingsSection::model);
    }
    rig.model->updateWaiting = "2.1.0";
    rig.now += 1;
    rig.item->clicked(StatusItem::Click::primary);
    auto rows = rig.item->panel()->rows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.back().toMap()["title"].toString(), "Update Amber Moxel\u2026");
    EXPECT_EQ(rows.back().toMap()["trailing"].toString(), "2.1.0");
    EXPECT_FALSE(rows.back().toMap()["attention"].toBool());
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

TEST(StatusItem, ItsViewsPassTheLinter) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews(
                  {"Panel/qml/MenuBarPanel.qml", "Panel/qml/PanelRow.qml", "Panel/qml/PanelFootItem.qml",
                   "Panel/qml/PanelTemplateRow.qml", "Notices/qml/MenuNoticeCard.qml", "Shell/qml/MainMenu.qml"})),
              "");
}

}  // namespace
}  // namespace moxel
