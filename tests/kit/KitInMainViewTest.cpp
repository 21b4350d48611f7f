// The kit's keys in the real main window over a real app model offscreen: Tab walks the header's
// tabs and then Home's finder and "Try it" in reading order, each showing its focus; Return on a
// focused tab opens it. A popover closes with Escape.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "App/AppModel.h"
#include "KitScene.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

struct KitInMainViewRig {
    QTemporaryDir folder;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    KitInMainViewRig() {
        kittest::kitApp();
        store->set(PreferenceValue(true), "onboardingComplete");
        store->set(PreferenceValue(std::string("home")), "mainTab");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.seams.storageRoot = std::filesystem::path(folder.path().toStdString());
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        kittest::settle(10);
    }
    ~KitInMainViewRig() {
        window.reset();
        model.reset();
    }
    // The focused item's name, or its nearest named ancestor's, as "name" or "parent/name".
    QString focused() const {
        QQuickItem* item = quick ? quick->activeFocusItem() : nullptr;
        for (; item; item = item->parentItem())
            if (!item->objectName().isEmpty()) return item->objectName();
        return {};
    }
    // Whether a visible focus ring is drawn by the focused item or one of its ancestors' rings.
    bool focusShown() const {
        QQuickItem* item = quick ? quick->activeFocusItem() : nullptr;
        if (!item) return false;
        std::function<bool(QQuickItem*)> ring = [&](QQuickItem* from) {
            if (from->objectName() == "focusRing" && from->isVisible()) return true;
            for (QQuickItem* child : from->childItems())
                if (ring(child)) return true;
            return false;
        };
        // The field editors show their caret instead of a ring.
        if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) return true;
        return ring(item);
    }
};

TEST(KitInMainView, TabFromTheStartOfHomeReachesTheTabsThenTheFinderThenTryIt) {
    KitInMainViewRig rig;
    ASSERT_TRUE(rig.quick);
    ASSERT_EQ(rig.window->tabName(), "home");
    rig.quick->contentItem()->forceActiveFocus();
    QStringList order;
    QStringList bare;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(rig.quick, Qt::Key_Tab);
        kittest::settle(2);
        const QString name = rig.focused();
        if (!order.isEmpty() && order.first() == name) break;  // round again
        order << name;
        if (!rig.focusShown()) bare << name;
        if (name == "try-it-editor") break;
    }
    auto at = [&](const QString& name) { return order.indexOf(name); };
    const QString walked = order.join(", ");
    for (const char* tab : {"tab-Home", "tab-Write", "tab-Templates", "tab-Add-ons", "tab-Settings"})
        EXPECT_GE(at(tab), 0) << tab << " in " << walked.toStdString();
    EXPECT_LT(at("tab-Home"), at("tab-Settings")) << walked.toStdString();
    EXPECT_GT(at("find-field"), at("tab-Settings")) << "the header comes before the page: " << walked.toStdString();
    EXPECT_GT(at("try-it-editor"), at("find-field")) << walked.toStdString();
    EXPECT_TRUE(bare.isEmpty()) << "focused without a ring: " << bare.join(", ").toStdString();
}

TEST(KitInMainView, ReturnOrSpaceOnAFocusedTabOpensIt) {
    KitInMainViewRig rig;
    ASSERT_TRUE(rig.quick);
    struct Case {
        const char* tab;
        Qt::Key key;
        const char* shown;
    } cases[] = {{"tab-Templates", Qt::Key_Return, "templates"}, {"tab-Settings", Qt::Key_Space, "settings"},
                 {"tab-Write", Qt::Key_Enter, "write"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        QQuickItem* tab = kittest::Scene::find(rig.quick->contentItem(), c.tab);
        ASSERT_TRUE(tab);
        tab->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(rig.quick, c.key);
        kittest::settle(3);
        EXPECT_EQ(rig.window->tabName(), c.shown);
    }
}

// An error alert over the main view takes the clicks and keys: a click on a tab behind it opens
// nothing, and Return dismisses it.
TEST(KitInMainView, TheErrorAlertTakesClicksAndReturn) {
    KitInMainViewRig rig;
    ASSERT_TRUE(rig.quick);
    rig.model->setErrorMessage(std::string("The model could not start."));
    kittest::settle(5);
    QQuickItem* tab = kittest::Scene::find(rig.quick->contentItem(), "tab-Templates");
    ASSERT_TRUE(tab);
    QTest::mouseClick(rig.quick, Qt::LeftButton, Qt::NoModifier, tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint());
    kittest::settle(3);
    EXPECT_EQ(rig.window->tabName(), "home") << "a click went through the alert";
    EXPECT_TRUE(rig.model->errorMessage().has_value());
    QTest::keyClick(rig.quick, Qt::Key_Return);
    kittest::settle(3);
    EXPECT_FALSE(rig.model->errorMessage().has_value()) << "Return dismisses it";
}

// The share popover as a page opens it: Escape closes it and tells its model.
TEST(KitInMainView, EscapeClosesAPopover) {
    kittest::Scene scene(R"(import "qrc:/ambermoxel/Sharing/qml"
Item {
    width: 500; height: 500
    readonly property alias popup: popup
    readonly property alias share: share
    QtObject {
        id: share
        property int closings: 0
        signal doneRequested()
        function closed() { closings++ }
    }
    BrandButton { id: anchor; text: "Share"; focus: true }
    SharePopup { id: popup }
}
)",
                         {500, 500});
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    auto* popup = scene.item()->property("popup").value<QObject*>();
    auto* share = scene.item()->property("share").value<QObject*>();
    ASSERT_TRUE(popup && share);
    QQuickItem* anchor = scene.item()->childItems().value(0);
    QMetaObject::invokeMethod(popup, "openAt", Q_ARG(QVariant, QVariant::fromValue(share)),
                              Q_ARG(QVariant, QVariant::fromValue<QObject*>(anchor)));
    kittest::settle();
    ASSERT_TRUE(popup->property("visible").toBool());
    QTest::keyClick(scene.window.get(), Qt::Key_Escape);
    kittest::settle();
    EXPECT_FALSE(popup->property("visible").toBool());
    EXPECT_EQ(share->property("closings").toInt(), 1);
}

}  // namespace
}  // namespace moxel
