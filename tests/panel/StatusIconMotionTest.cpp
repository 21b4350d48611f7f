// The status icon over the real app model (offscreen): an extension's acknowledgement plays its
// symbol on the icon and then gives the icon back; a card under the icon follows the icon when
// the status area moves it; the panel's content settles in at every opening, and at once under
// Reduce Motion.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "Inference/InferenceCenter.h"
#include "Kit/KitAppearance.h"
#include "Notices/MenuNoticeWindow.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "StatusItem/StatusIcon.h"
#include "StatusItem/StatusItem.h"
#include "kit/KitScene.h"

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

// An icon whose place on screen the test sets, as a status area that tells it would.
class PlacedIcon final : public StatusIcon {
public:
    void setIcon(const QIcon&) override { ++pictures; }
    void setToolTip(const QString&) override {}
    QRect geometry() const override { return place; }
    void moveTo(QRect to) {
        place = to;
        emit moved();
    }
    QRect place{600, 300, 22, 22};
    int pictures = 0;
};

struct IconRig {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<StatusItem> item;
    PlacedIcon* icon = nullptr;
    double now = 100;
    QPointF pointer{611, 311};
    DesktopLook before = KitAppearance::shared().desktop();

    explicit IconRig(bool reduceMotion = false, bool withIcon = false) {
        kittest::kitApp();
        DesktopLook look = before;
        look.reduceMotion = reduceMotion;
        KitAppearance::shared().setDesktop(look);
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        struct Host final : StatusItem::Host {
            Host(IconRig& rig, bool withIcon) : rig(rig), withIcon(withIcon) {}
            IconRig& rig;
            bool withIcon;
            void openMainWindow() override {}
            void quit() override {}
            std::optional<bool> trayAvailable() override { return withIcon; }
            std::unique_ptr<StatusIcon> makeIcon() override {
                auto made = std::make_unique<PlacedIcon>();
                rig.icon = made.get();
                return made;
            }
            std::optional<QPointF> pointer() override { return rig.pointer; }
            std::optional<double> now() override { return rig.now; }
        };
        item = std::make_unique<StatusItem>(*model, std::make_shared<Host>(*this, withIcon));
        item->start();
    }
    ~IconRig() {
        item.reset();
        model->inference().stop();
        KitAppearance::shared().setDesktop(before);
    }
};

// The acknowledgement shows its symbol (moving, or still under Reduce Motion) for its second,
// over a status line too, and then the icon shows what it stood for; a second one takes over.
TEST(StatusIconMotion, AnAcknowledgementPlaysItsSymbolThenGivesTheIconBack) {
    struct Case {
        const char* name;
        bool reduceMotion;
        bool statusLine;
    } cases[] = {
        {"moving", false, false},
        {"under Reduce Motion", true, false},
        {"over a status line", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IconRig rig(c.reduceMotion);
        auto& notices = rig.model->notices();
        if (c.statusLine) notices.showBars({ExtensionBar{"timer", "timer", 600, "", std::string("Tea"), -1}}, {}, notices.now(), false);
        const QString before = rig.item->symbolShown();
        ASSERT_NE(before, "star");

        notices.acknowledge(ExtensionAck{"star", "bounce"});
        EXPECT_TRUE(rig.item->acking());
        EXPECT_EQ(rig.item->symbolShown(), "star");
        // A change the icon would show waits for the acknowledgement's end.
        rig.item->updateStatusItem();
        EXPECT_EQ(rig.item->symbolShown(), "star");
        notices.acknowledge(ExtensionAck{"heart", "shake"});
        EXPECT_EQ(rig.item->symbolShown(), "heart") << "the newer acknowledgement did not take over";

        ASSERT_TRUE(pumpUntil([&] { return !rig.item->acking(); })) << "it never ended";
        EXPECT_EQ(rig.item->symbolShown(), before);
    }
}

// A card shown under the icon moves with it; a move of less than half a point leaves it.
TEST(StatusIconMotion, ACardUnderTheIconFollowsTheIcon) {
    IconRig rig(true, true);
    ASSERT_TRUE(rig.icon);
    rig.model->notices().say("Tea", "Steep it", "cup.and.saucer");
    auto* card = rig.item->noticeWindow();
    ASSERT_TRUE(pumpUntil([&] { return card->isShown(); }));
    const QPoint first = card->window()->position();

    rig.pointer = QPointF(211, 311);
    rig.icon->moveTo(QRect(200, 300, 22, 22));
    ASSERT_TRUE(card->isShown());
    const QPoint moved = card->window()->position();
    EXPECT_LT(moved.x(), first.x()) << "the card stayed where the icon was";

    rig.icon->moveTo(QRect(200, 300, 22, 22));
    EXPECT_EQ(card->window()->position(), moved);
}

// The panel's window is kept between openings: its content settles in (from transparent and
// 97 %) at every opening, not only at the first; under Reduce Motion it shows whole at once.
TEST(StatusIconMotion, ThePanelSettlesInAtEveryOpening) {
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "Reduce Motion" : "motion");
        IconRig rig(reduceMotion);
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening);
            rig.now += 2;
            rig.item->clicked(StatusItem::Click::secondary);
            ASSERT_TRUE(rig.item->panelShown());
            auto* settle = rig.item->panelWindow()->findChild<QQuickItem*>("panel-settle");
            auto* grows = rig.item->panelWindow()->findChild<QQuickItem*>("panel-grows");
            ASSERT_TRUE(settle && grows);
            if (reduceMotion) {
                EXPECT_EQ(settle->opacity(), 1.0);
                EXPECT_EQ(grows->scale(), 1.0);
            } else {
                EXPECT_LT(settle->opacity(), 1.0) << "the content did not settle in";
                EXPECT_LT(grows->scale(), 1.0);
                EXPECT_TRUE(pumpUntil([&] { return settle->opacity() == 1.0 && grows->scale() == 1.0; }));
            }
            rig.item->closePanel();
        }
    }
}

}  // namespace
}  // namespace moxel
