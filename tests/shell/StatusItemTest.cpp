// The status icon over the real app model (offscreen, no status area): what the icon shows, the
// clicks, the panel opened, placed and closed, and the notice card hung under the remembered click
// or, on a bar elsewhere, clear of the click.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include "App/AppModel.h"
#include "Mascot/AppMoxelState.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Notices/MenuNoticeWindow.h"
#include "Panel/MenuBarPanel.h"
#include "Panel/PanelTemplateList.h"
#include "Settings/AppSettings.h"
#include "Shell/Composition/DesktopServices.h"
#include "StatusItem/StatusIcon.h"
#include "StatusItem/StatusItem.h"
#include "appmodel/AppModelFakes.h"
#include "templates/TemplateTestSupport.h"
#include "templatestore/StoreRig.h"
#include "support/ImageDifference.h"
#include "support/QtTestApp.h"
#include "support/QmlLint.h"
#include "support/SourceTree.h"
#include "support/ThreadNames.h"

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

// An icon in a status area that keeps the tooltip it was given last.
class TipKeepingIcon final : public StatusIcon {
public:
    void setIcon(const QIcon&) override {}
    void setToolTip(const QString& text) override { tip = text; }
    QRect geometry() const override { return {}; }
    QString tip;
};

struct StatusRig {
    moxel::testing::DesktopFakes fakes;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<StatusItem> item;
    int mainWindowOpened = 0;
    int quits = 0;
    double now = 100;
    QPointF pointer{640, 4};  // at the top of the screen (an offscreen screen reserves no bar)
    QStringList warnings;
    int loadersStarted = 0;  // QML loader threads the item's start began (one per engine)

    std::optional<test::TemporaryFolder> folder;

    // With `templates`, the model starts over a store holding these (trigger, text) templates.
    // With `withIcon`, the desktop has a status area and `icon` is the item's icon in it.
    TipKeepingIcon* icon = nullptr;
    explicit StatusRig(PreferenceTable stored = {}, std::vector<std::pair<std::string, std::string>> templates = {},
                       bool withIcon = false) {
        moxel::testing::qtApp();
        Kit::registerTypes();
        for (auto& [key, value] : stored) store->set(value, key);
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        fakes.fill(options);
        if (!templates.empty()) {
            folder.emplace();
            std::vector<Template> list;
            for (auto& [trigger, text] : templates) list.push_back(test::makeTemplate(trigger, text));
            test::writeText(folder->path() / "MyTemplates.json", TemplatePack::mine(list, std::nullopt).encoded());
            options.seams.storageRoot = folder->path();
        }
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        if (!templates.empty()) {
            model->start();
            for (int i = 0; i < 1000 && !model->templates().loaded(); ++i) fakes.queue->runNext();
        }
        // No status area unless asked for; the rig's pointer and clock.
        struct Host final : StatusItem::Host {
            Host(StatusRig& rig, bool withIcon) : rig(rig), withIcon(withIcon) {}
            StatusRig& rig;
            bool withIcon;
            void openMainWindow() override { ++rig.mainWindowOpened; }
            void quit() override { ++rig.quits; }
            std::optional<bool> trayAvailable() override { return withIcon; }
            std::unique_ptr<StatusIcon> makeIcon() override {
                if (!withIcon) return nullptr;
                auto made = std::make_unique<TipKeepingIcon>();
                rig.icon = made.get();
                return made;
            }
            std::optional<QPointF> pointer() override { return rig.pointer; }
            std::optional<double> now() override { return rig.now; }
        };
        item = std::make_unique<StatusItem>(*model, std::make_shared<Host>(*this, withIcon));
        const int loaders = test::threadsNamed("QQmlThread");
        item->start();
        loadersStarted = test::threadsNamed("QQmlThread") - loaders;
        QObject::connect(&item->engine(), &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (auto& w : list) warnings << w.toString();
        });
    }
    ~StatusRig() {
        item.reset();
        model->stop();
    }
    // A click on the icon a second after the last, so that no two make a double click.
    void click(StatusItem::Click kind) {
        now += 1;
        item->clicked(kind);
    }
};

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(StatusItem, ShowsTheMarkOrTheNoticeAndGreysWhileOff) {
    StatusRig rig;
    // The panel's and the cards' QML engine comes with the first of them, not with the icon.
    EXPECT_EQ(rig.loadersStarted, 0);
    EXPECT_FALSE(rig.item->available());
    const QString resting = rig.item->symbolShown();
    EXPECT_FALSE(rig.item->greyed());
    EXPECT_EQ(rig.item->toolTip().toStdString(), StatusItem::onTip);

    rig.item->clicked(StatusItem::Click::middle);
    EXPECT_TRUE(rig.model->paused());
    EXPECT_EQ(rig.item->symbolShown(), resting);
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

// The sum of a picture's alpha: how much ink it lays down.
long statusItemInk(const QImage& image) {
    long sum = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) sum += qAlpha(argb.pixel(x, y));
    return sum;
}

// The resting mark breathes (a smaller, lighter picture at the breath's height) while the
// mascot plays a reaction, and only then: the pause, a notice or Reduce Motion hold it still, and
// it stops once the reaction has played.
TEST(StatusItem, TheMarkMovesOnlyWhileTheMascotAsks) {
    StatusRig rig;
    const QImage rest = StatusItem::markImage(22, false, false);
    EXPECT_EQ(StatusItem::moxelImage(22, 0, false), rest);
    const QImage deep = StatusItem::moxelImage(22, StatusItem::moxelCycle / 2, false);
    ASSERT_EQ(deep.size(), rest.size());
    EXPECT_LT(statusItemInk(deep), statusItemInk(rest));
    EXPECT_FALSE(rig.item->moving());

    rig.model->appMoxel().reacted(MoxelReaction::tookAll);
    EXPECT_TRUE(rig.item->moving());
    ASSERT_TRUE(pumpUntil([&] { return rig.item->movingFrames() >= 2; }));
    // Played again, so that it still plays through the steps below (nothing below waits).
    rig.model->appMoxel().reacted(MoxelReaction::tookAll);

    rig.item->clicked(StatusItem::Click::middle);  // suggestions off: the greyed mark, still
    EXPECT_FALSE(rig.item->moving());
    EXPECT_TRUE(rig.item->greyed());
    rig.now += 1;
    rig.item->clicked(StatusItem::Click::middle);
    EXPECT_TRUE(rig.item->moving());

    rig.model->notices().say("Tea", "Steep it", "cup.and.saucer");
    EXPECT_FALSE(rig.item->moving());
    EXPECT_EQ(rig.item->symbolShown(), "cup.and.saucer");
    rig.model->notices().dismiss();
    EXPECT_TRUE(rig.item->moving());

    const DesktopLook before = KitAppearance::shared().desktop();
    DesktopLook still = before;
    still.reduceMotion = true;
    KitAppearance::shared().setDesktop(still);
    EXPECT_FALSE(rig.item->moving());
    KitAppearance::shared().setDesktop(before);
    EXPECT_TRUE(rig.item->moving());

    EXPECT_TRUE(pumpUntil([&] { return !rig.item->moving(); })) << "the reaction played out";
    EXPECT_EQ(rig.item->symbolShown().toStdString(), StatusItem::markSymbol);
}

TEST(StatusItem, NoticeHangsUnderTheClickAndAPlainClickDismissesIt) {
    StatusRig rig;
    rig.click(StatusItem::Click::primary);  // remembers the click; opens the main window
    EXPECT_EQ(rig.mainWindowOpened, 1);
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

    rig.click(StatusItem::Click::primary);
    EXPECT_FALSE(card->isShown());
    EXPECT_FALSE(rig.model->notices().shown()) << "the click did not dismiss the notice";
    EXPECT_EQ(rig.mainWindowOpened, 1);
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

// A tray on a bar at the foot of the screen tells no position: the card opens where the panel
// would, next to the click on the icon, and leaves the spot clicked free.
TEST(StatusItem, ACardOnABarBelowLeavesTheClickedSpotFree) {
    StatusRig rig;
    const QRect area = screenArea();
    rig.pointer = QPointF(area.right() - 60, area.bottom() - 4);
    rig.click(StatusItem::Click::primary);
    rig.model->notices().say("Tea", "Steep it for four minutes.", "bell");
    auto* card = rig.item->noticeWindow();
    ASSERT_TRUE(pumpUntil([&] { return card->isShown(); }));
    const QRect placed = card->window()->geometry();
    EXPECT_FALSE(placed.contains(rig.pointer.toPoint())) << "the card covers the icon that was clicked";
    EXPECT_TRUE(area.contains(placed)) << "the card leaves the screen";
}
TEST(StatusItem, TheRememberedClickFollowsTheScreensRightEdge) {
    // The offscreen screen is 800 wide: the click 40 points left of a stored right edge of 1920.
    StatusRig rig({{AppSettings::statusIconClickKey, PreferenceValue(PreferenceList{PreferenceValue(1880.0), PreferenceValue(1920.0)})}});
    ASSERT_TRUE(rig.item->savedClick());
    EXPECT_DOUBLE_EQ(rig.item->savedClick()->x(), 800 - 40);
    for (auto bad : {PreferenceValue(PreferenceList{PreferenceValue(1.0), PreferenceValue(2.0), PreferenceValue(3.0)}),
                     PreferenceValue(std::string("right"))}) {
        StatusRig other({{AppSettings::statusIconClickKey, bad}});
        EXPECT_FALSE(other.item->savedClick());
    }
}

// What each button does, on a fresh icon.
TEST(StatusItem, EachButtonDoesWhatItsTipSays) {
    struct Case {
        const char* name;
        StatusItem::Click click;
        int mainWindowOpened;
        bool panel;
        bool paused;
    };
    for (const Case& c : {Case{"a plain click opens the main window", StatusItem::Click::primary, 1, false, false},
                          Case{"a right-click opens the panel", StatusItem::Click::secondary, 0, true, false},
                          Case{"a middle click turns suggestions off", StatusItem::Click::middle, 0, false, true}}) {
        SCOPED_TRACE(c.name);
        StatusRig rig;
        rig.click(c.click);
        EXPECT_EQ(rig.mainWindowOpened, c.mainWindowOpened);
        EXPECT_EQ(rig.item->panelShown(), c.panel);
        EXPECT_EQ(rig.model->paused(), c.paused);
        EXPECT_EQ(rig.quits, 0);
    }
}

// The two presses of a double click are one action: the panel opens once and stays, the main
// window is asked for once.
TEST(StatusItem, ADoubleClickIsOneClick) {
    StatusRig rig;
    rig.click(StatusItem::Click::secondary);
    rig.now += 0.2;
    rig.item->clicked(StatusItem::Click::secondary);
    EXPECT_TRUE(rig.item->panelShown()) << "the second press closed the panel again";
    rig.now += 0.3;
    rig.item->clicked(StatusItem::Click::secondary);
    EXPECT_FALSE(rig.item->panelShown()) << "a later click is a click of its own";

    rig.click(StatusItem::Click::primary);
    rig.now += 0.2;
    rig.item->clicked(StatusItem::Click::primary);
    EXPECT_EQ(rig.mainWindowOpened, 1);
    EXPECT_EQ(rig.quits, 0);
}

TEST(StatusItem, ARightClickTogglesThePanelButNotTheClickThatClosedIt) {
    StatusRig rig;
    rig.click(StatusItem::Click::secondary);
    ASSERT_TRUE(rig.item->panelShown());
    auto* window = rig.item->panelWindow();
    EXPECT_EQ(window->width(), 344);
    auto* finder = window->findChild<QQuickItem*>("panel-find");
    ASSERT_TRUE(finder);
    EXPECT_TRUE(window->findChild<QObject*>("menu-bar-panel") || window->objectName() == "menu-bar-panel");

    rig.click(StatusItem::Click::secondary);
    EXPECT_FALSE(rig.item->panelShown());
    // Closed by the panel itself (a click elsewhere), then the icon's click 0.3 s later.
    rig.click(StatusItem::Click::secondary);
    ASSERT_TRUE(rig.item->panelShown());
    rig.item->closePanel();
    rig.now += 0.3;
    rig.item->clicked(StatusItem::Click::secondary);
    EXPECT_FALSE(rig.item->panelShown()) << "reopened by the click that closed it";
    rig.now += 0.3;
    rig.item->clicked(StatusItem::Click::secondary);
    EXPECT_TRUE(rig.item->panelShown());

    // The foot's Quit and Settings.
    rig.item->panel()->openSettings();
    EXPECT_FALSE(rig.item->panelShown());
    EXPECT_EQ(rig.mainWindowOpened, 1);
    EXPECT_EQ(rig.model->destination().tab, MainTab::settings);
    rig.click(StatusItem::Click::secondary);
    rig.item->panel()->quit();
    EXPECT_EQ(rig.quits, 1);
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

// The icon's tooltip stands beside the icon, where the panel opens: it is gone while the panel
// shows, also when the icon changes meanwhile, and back as it is now once the panel closes.
TEST(StatusItem, TheIconsTooltipStaysOffThePanel) {
    StatusRig rig({}, {}, true);
    ASSERT_TRUE(rig.icon);
    EXPECT_EQ(rig.icon->tip.toStdString(), StatusItem::onTip);
    struct Step {
        const char* what;
        std::function<void(StatusRig&)> act;
        bool panel;
        std::string tip;
    };
    const Step steps[] = {
        {"the panel opens", [](StatusRig& r) { r.click(StatusItem::Click::secondary); }, true, ""},
        {"suggestions go off under it", [](StatusRig& r) { r.model->setPaused(true); }, true, ""},
        {"the panel closes", [](StatusRig& r) { r.item->closePanel(); }, false, StatusItem::offTip},
        {"it opens again", [](StatusRig& r) { r.click(StatusItem::Click::secondary); }, true, ""},
        {"suggestions come back", [](StatusRig& r) { r.model->setPaused(false); }, true, ""},
        {"a click on the icon closes it", [](StatusRig& r) { r.click(StatusItem::Click::secondary); }, false,
         StatusItem::onTip},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(rig);
        QCoreApplication::processEvents();
        ASSERT_EQ(rig.item->panelShown(), step.panel);
        EXPECT_EQ(rig.icon->tip.toStdString(), step.tip);
    }
    EXPECT_EQ(rig.item->toolTip().toStdString(), StatusItem::onTip);
}

// Opened by a click on a bar along any edge, the panel stays on the screen's available area and
// leaves the pointer on nothing of it, so that a second click never lands on Quit.
TEST(StatusItem, ThePanelOpensBesideThePointerInsideTheScreen) {
    const QRect area = (moxel::testing::qtApp(), screenArea());
    const QPoint corners[] = {{area.right() - 3, area.bottom() - 3}, {area.right() - 3, area.top() + 3},
                              {area.left() + 3, area.bottom() - 3}, {area.left() + 3, area.top() + 3},
                              {area.center().x(), area.bottom() - 1}};
    for (QPoint at : corners) {
        SCOPED_TRACE(::testing::Message() << "pointer at " << at.x() << "," << at.y());
        StatusRig rig;
        rig.pointer = at;
        rig.click(StatusItem::Click::secondary);
        ASSERT_TRUE(rig.item->panelShown());
        const QRect placed = rig.item->panelWindow()->geometry();
        EXPECT_FALSE(placed.contains(at));
        EXPECT_TRUE(area.contains(placed));
    }
}

// The finder narrows the rows, not the panel: it keeps its height, so its lower edge stays put.
TEST(StatusItem, ThePanelKeepsItsHeightWhileTheFinderFilters) {
    StatusRig rig({}, {{"sig", "Kind regards, Ned"}, {"addr", "1 Mill Lane"}, {"tel", "0123 456"},
                       {"mtg", "Shall we meet on Tuesday?"}});
    rig.click(StatusItem::Click::secondary);
    ASSERT_TRUE(rig.item->panelShown());
    auto* window = rig.item->panelWindow();
    auto& list = rig.item->panel()->templateList();
    ASSERT_EQ(list.total(), 4);
    auto* rows = window->findChild<QQuickItem*>("panel-rows");
    ASSERT_TRUE(rows);
    // A grab lays the panel out and draws it, as a shown frame would.
    window->grabWindow();
    ASSERT_TRUE(pumpUntil([&] { return rows->height() > 0; }));
    window->grabWindow();
    const int opened = window->height();
    for (const char* query : {"ad", "zzz", ""}) {
        SCOPED_TRACE(query);
        list.setQuery(query);
        window->grabWindow();
        window->grabWindow();
        EXPECT_EQ(window->height(), opened);
    }
    auto* foot = window->findChild<QQuickItem*>("panel-foot");
    ASSERT_TRUE(foot);
    list.setQuery("ad");
    window->grabWindow();
    QCoreApplication::processEvents();
    window->grabWindow();
    EXPECT_EQ(int(foot->mapToScene(QPointF(0, foot->height())).y()), window->height()) << "the foot left the lower edge";
}

// An extension's status line: its tip, or its title when the tip is empty.
TEST(StatusItem, AStatusLinesTooltipIsItsTipOrItsTitle) {
    for (auto [tip, shown] : {std::pair<std::string, QString>{"Steeping the tea", "Steeping the tea"}, {"", "Tea"}}) {
        SCOPED_TRACE(tip);
        StatusRig rig;
        auto& notices = rig.model->notices();
        notices.showBars({ExtensionBar{"timer", "timer", 600, tip, std::string("Tea"), -1}}, {}, notices.now(), false);
        ASSERT_TRUE(notices.menuLine());
        EXPECT_EQ(rig.item->toolTip(), shown);
        // A plain click still opens the main window.
        rig.click(StatusItem::Click::primary);
        EXPECT_EQ(rig.mainWindowOpened, 1);
    }
}

// The resting mark, on and off, at the status area's sizes: off is a different shape (hollow and
// struck), not only a paler one.
TEST(StatusItem, TheOffMarkIsAnotherShape) {
    StatusRig rig;
    const QString mark = rig.item->symbolShown();
    for (int side : {16, 22}) {
        SCOPED_TRACE(side);
        const QImage on = StatusItem::symbolIcon(mark, false, false).pixmap(side, side).toImage();
        const QImage off = StatusItem::symbolIcon(mark, true, false).pixmap(side, side).toImage();
        ASSERT_EQ(on.size(), off.size());
        // Inked: at least a third of the image's strongest ink, so that paler ink alone counts as
        // the same shape.
        auto strongest = [](const QImage& image) {
            int most = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) most = std::max(most, qAlpha(image.pixel(x, y)));
            return most;
        };
        const int onInk = strongest(on), offInk = strongest(off);
        int inked = 0, differ = 0;
        for (int y = 0; y < on.height(); ++y)
            for (int x = 0; x < on.width(); ++x) {
                const bool a = qAlpha(on.pixel(x, y)) * 3 > onInk, b = qAlpha(off.pixel(x, y)) * 3 > offInk;
                inked += a;
                differ += a != b;
            }
        ASSERT_GT(inked, side) << "the mark draws nothing";
        EXPECT_GT(differ, inked / 4) << "off differs from on in " << differ << " of " << inked << " pixels";
    }
}

// The mark reads on the panel it sits on: light ink on a dark panel and dark ink on a light one,
// by the appearance the windows follow (the app model's desktop port may say otherwise); where
// the desktop says nothing, a mark that reads on both.
TEST(StatusItem, TheMarkReadsOnThePanelItSitsOn) {
    StatusRig rig;
    const DesktopLook before = KitAppearance::shared().desktop();
    const QColor lightPanel(0xEC, 0xEC, 0xEC), darkPanel(0x2B, 0x2B, 0x2E);
    // Pixels of the mark over `panel` that stand out from it by at least a third of the scale.
    auto standingOut = [](const QImage& mark, QColor panel) {
        QImage shown(mark.size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(panel);
        QPainter(&shown).drawImage(0, 0, mark);
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) count += std::abs(qGray(shown.pixel(x, y)) - qGray(panel.rgb())) > 85;
        return count;
    };
    struct Case {
        const char* name;
        std::optional<bool> desktopDark;
        std::vector<QColor> panels;
    } cases[] = {
        {"a dark desktop", true, {darkPanel}},
        {"a light desktop", false, {lightPanel}},
        {"a desktop that says nothing", std::nullopt, {darkPanel, lightPanel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopLook look = before;
        look.dark = c.desktopDark;
        KitAppearance::shared().setDesktop(look);
        EXPECT_EQ(StatusItem::panelDark(), c.desktopDark) << "the windows' appearance, not the app model's port";
        for (bool off : {false, true})
            for (const QColor& panel : c.panels) {
                const QImage mark = StatusItem::markImage(22, off, StatusItem::panelDark());
                EXPECT_GT(standingOut(mark, panel), 22) << (off ? "off" : "on") << " over " << panel.name().toStdString();
            }
    }
    KitAppearance::shared().setDesktop(before);
}

// The panel's head and rows follow the model: paused with no model, the idle dot, the disabled
// switch and the row that leads to a model.
TEST(StatusItem, ThePanelTellsWhatStandsInTheWay) {
    StatusRig rig;
    rig.model->addOnsSection = AddOnsSection::extensions;
    rig.click(StatusItem::Click::secondary);
    auto* panel = rig.item->panel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(rig.model->moxelStatus(), MoxelStatus::noModel);
    EXPECT_EQ(panel->tone(), "idle");
    EXPECT_FALSE(panel->switchEnabled());
    EXPECT_EQ(panel->switchTip(), "Choose a model to turn suggestions on");
    ASSERT_FALSE(panel->rows().isEmpty());
    EXPECT_EQ(panel->rows()[0].toMap()["title"].toString(), "Choose a model\u2026");
    // The Model page: the Add-ons tab's model section, whatever section it showed last.
    panel->activateRow(panel->rows()[0].toMap()["action"].toString());
    EXPECT_FALSE(rig.item->panelShown());
    EXPECT_EQ(rig.mainWindowOpened, 1);
    EXPECT_EQ(rig.model->destination().tab, MainTab::addOns);
    EXPECT_EQ(rig.model->addOnsSection, AddOnsSection::model);

    rig.model->updateWaiting = "2.1.0";
    rig.click(StatusItem::Click::secondary);
    auto rows = rig.item->panel()->rows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.back().toMap()["title"].toString(), "Update Amber Moxel\u2026");
    EXPECT_EQ(rows.back().toMap()["trailing"].toString(), "2.1.0");
    EXPECT_FALSE(rows.back().toMap()["attention"].toBool());
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

// The panel (no model chosen yet) and a notice with its button, in light and dark, against the
// reviewed pictures (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at before they are kept).
TEST(StatusItem, ThePanelAndANoticeLookAsReviewed) {
    for (bool dark : {false, true}) {
        DesktopLook look;
        look.dark = dark;
        look.reduceMotion = true;  // still pictures
        KitAppearance::shared().setDesktop(look);
        std::vector<std::pair<QString, QImage>> shots;
        {
            StatusRig rig;
            rig.click(StatusItem::Click::secondary);
            QQuickWindow* panel = rig.item->panelWindow();
            ASSERT_TRUE(panel && pumpUntil([&] { return panel->isVisible(); }));
            pumpUntil([] { return false; }, 300);
            shots.emplace_back(QString("panel-%1.png").arg(dark ? "dark" : "light"), panel->grabWindow());
        }
        {
            StatusRig rig;
            rig.model->notices().post("No suggestion", "Could not connect to the built-in model. Choose it again in Models to restart it.",
                                      "exclamationmark.triangle", NoticeCenter::Action::openModels);
            auto* card = rig.item->noticeWindow();
            ASSERT_TRUE(pumpUntil([&] { return card->isShown(); }));
            pumpUntil([] { return false; }, 300);
            shots.emplace_back(QString("notice-%1.png").arg(dark ? "dark" : "light"), card->window()->grabWindow());
        }
        for (const auto& [file, shot] : shots) {
            ASSERT_FALSE(shot.isNull()) << file.toStdString();
            const QString path = QString::fromStdString(test::sourceDir()) + "/tests/shell/reference/" + file;
            EXPECT_TRUE(testing::looksAsReviewed(shot, path));
        }
    }
    KitAppearance::shared().setDesktop(DesktopLook{});
}

TEST(StatusItem, ItsViewsPassTheLinter) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews(
                  {"Panel/qml/MenuBarPanel.qml", "Panel/qml/PanelRow.qml", "Panel/qml/PanelFootItem.qml",
                   "Panel/qml/PanelTemplateRow.qml", "Notices/qml/MenuNoticeCard.qml", "Shell/qml/MainMenu.qml",
                   "Shell/qml/MainMenuPanel.qml", "Shell/qml/MainMenuEntry.qml", "Shell/qml/MainMenuRule.qml"})),
              "");
}

}  // namespace
}  // namespace moxel
