// The main menu in the real main window over a real app model, offscreen: the View menu's tab
// items (checked at the shown tab, enabled once onboarding is complete, each choosing its tab),
// their keys, Settings…, the appearance choices, Edit on the field that had the focus, and the
// menu's view loaded without a warning.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include "App/AppModel.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitRegistration.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "shell/MainWindowItems.h"
#include "support/QtTestApp.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

using shelltest::findItem;
using shelltest::settle;

struct MenuRig {
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QStringList warnings;
    QtMessageHandler previous = nullptr;

    explicit MenuRig(bool onboarded) {
        testing::qtApp();
        static bool once = [] {
            BrandFonts::registerFonts();
            Kit::registerTypes();
            return true;
        }();
        (void)once;
        store->set(PreferenceValue(onboarded), "onboardingComplete");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        window = std::make_unique<MainWindow>(*model);
        current() = this;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg && QString(context.file ? context.file : "").contains("MainMenu"))
                current()->warnings << text;
            if (type != QtDebugMsg && type != QtInfoMsg && text.contains("MainMenu.qml")) current()->warnings << text;
        });
        window->open();
        settle();
    }
    ~MenuRig() {
        qInstallMessageHandler(previous);
        current() = nullptr;
        window.reset();
        model.reset();
    }
    static MenuRig*& current() {
        static MenuRig* rig = nullptr;
        return rig;
    }
    QQuickWindow* quickWindow() const { return qobject_cast<QQuickWindow*>(window->window()); }
    QQuickItem* menu() const { return findItem(quickWindow()->contentItem(), "main-menu"); }
    QObject* viewMenu() const { return menu() ? menu()->findChild<QObject*>("main-menu-view") : nullptr; }
    QObject* viewItem(int index) const {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(viewMenu(), "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    }
    bool choose(int index) {
        QVariant chosen;
        QMetaObject::invokeMethod(menu(), "chooseTab", Q_RETURN_ARG(QVariant, chosen), Q_ARG(QVariant, index));
        return chosen.toBool();
    }
    void key(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(quickWindow(), &press);
        QCoreApplication::sendEvent(quickWindow(), &release);
        settle();
    }
};

TEST(ShellMainMenu, ViewMenuChoosesTabsAndTheAppearance) {
    MenuRig rig(true);
    ASSERT_TRUE(rig.menu()) << "the main menu is not in the header";
    ASSERT_TRUE(rig.viewMenu());
    // Five tab items, the separator, the Appearance submenu.
    EXPECT_EQ(rig.viewMenu()->property("count").toInt(), 7);
    const char* titles[] = {"Home", "Write", "Templates", "Add-ons", "Settings"};
    const char* routes[] = {"home", "write", "templates", "addOns", "settings"};
    for (int i = 0; i < 5; ++i) {
        auto* item = rig.viewItem(i);
        ASSERT_TRUE(item) << i;
        EXPECT_EQ(item->property("text").toString(), titles[i]);
        EXPECT_TRUE(item->property("enabled").toBool()) << titles[i];
        EXPECT_EQ(item->property("checked").toBool(), rawValue(rig.model->tab()) == std::string(routes[i])) << titles[i];
    }

    EXPECT_TRUE(rig.choose(2));
    EXPECT_EQ(rig.model->tab(), MainTab::templates);
    EXPECT_TRUE(rig.viewItem(2)->property("checked").toBool());
    EXPECT_FALSE(rig.viewItem(1)->property("checked").toBool());
    EXPECT_FALSE(rig.choose(7));
    EXPECT_EQ(rig.model->tab(), MainTab::templates);

    // The keys work with the menu closed.
    rig.key(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(rig.model->tab(), MainTab::addOns);
    rig.key(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(rig.model->tab(), MainTab::settings);
    rig.key(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(rig.model->tab(), MainTab::home);

    // "Dark" checks Dark alone and is stored by the app model.
    QMetaObject::invokeMethod(rig.menu(), "setAppearance", Q_ARG(QVariant, 2));
    EXPECT_EQ(rig.model->appearance(), 2);
    QObject* appearance = rig.menu()->findChild<QObject*>("main-menu-appearance");
    ASSERT_TRUE(appearance);
    for (int i = 0; i < 3; ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(appearance, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->property("checked").toBool(), i == 2) << i;
    }
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

TEST(ShellMainMenu, TabItemsWaitForOnboarding) {
    MenuRig rig(false);
    // The wizard shows: the header and its menu are not there yet, and the tab keys do nothing.
    const MainTab before = rig.model->tab();
    rig.key(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(rig.model->tab(), before);
    EXPECT_FALSE(rig.menu());
    // Onboarding completes: the main view with the menu comes, and the keys work.
    rig.model->setOnboardingComplete(true);
    settle(30);
    ASSERT_TRUE(rig.menu());
    rig.key(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(rig.model->tab(), MainTab::templates);
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

// Quit asks the window's engine to quit, which the application engine hands to the
// application's quit, as the status panel's Quit does.
TEST(ShellMainMenu, QuitAsksTheApplicationToQuit) {
    MenuRig rig(true);
    ASSERT_TRUE(rig.menu());
    auto* engine = qobject_cast<QQmlApplicationEngine*>(qmlEngine(rig.menu()));
    ASSERT_TRUE(engine);
    int quits = 0;
    QObject::connect(engine, &QQmlEngine::quit, [&quits] { ++quits; });
    QMetaObject::invokeMethod(rig.menu(), "quit");
    settle();
    EXPECT_EQ(quits, 1);
}

// Escape closes the main window, but not with a modifier held or while a menu is open.
TEST(ShellMainMenu, EscapeClosesTheMainWindow) {
    MenuRig rig(true);
    ASSERT_TRUE(rig.window->isOpen());
    rig.key(Qt::Key_Escape, Qt::ShiftModifier);
    rig.key(Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_TRUE(rig.window->isOpen()) << "Escape with a modifier is not the close key";
    QMetaObject::invokeMethod(rig.menu(), "open");
    settle();
    rig.key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(rig.window->isOpen()) << "Escape closes the open menu first";
    const auto revision = rig.model->pipeline().session().revision;
    rig.key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(rig.window->isOpen());
    EXPECT_GT(rig.model->pipeline().session().revision, revision) << "closing drops the shown suggestion";
    EXPECT_TRUE(rig.model->pipeline().session().dismissed);
    rig.window->open();
    settle();
    EXPECT_TRUE(rig.window->isOpen()) << "a closed window opens again";
}

// Check for Updates… reaches the updater through the app model's request for it, and shows the
// Settings tab at About, whose update row follows the check.
TEST(ShellMainMenu, CheckForUpdatesAsksTheUpdaterAndShowsTheAboutSection) {
    MenuRig rig(true);
    ASSERT_TRUE(rig.menu());
    ASSERT_NE(rig.model->tab(), MainTab::settings);
    int wanted = 0;
    QObject::connect(rig.model.get(), &AppModel::updateWanted, [&wanted] { ++wanted; });
    QMetaObject::invokeMethod(rig.menu(), "checkForUpdates");
    settle();
    EXPECT_EQ(wanted, 1);
    EXPECT_EQ(rig.model->tab(), MainTab::settings);
    EXPECT_EQ(rig.model->settingsSection, SettingsSection::about);
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

// The menu and its submenus stay inside the window, in the kit's paper look: dark in the dark look,
// with the kit's ink on it.
TEST(ShellMainMenu, MenusStayInsideTheWindowInTheKitsLook) {
    for (int look : {0, 1}) {
        kittest::useLook(look);
        MenuRig rig(true);
        ASSERT_TRUE(rig.menu());
        QQuickWindow* window = rig.quickWindow();
        auto* popup = rig.menu()->findChild<QObject*>("main-menu-popup");
        auto* view = rig.menu()->findChild<QObject*>("main-menu-view");
        auto* appearance = rig.menu()->findChild<QObject*>("main-menu-appearance");
        ASSERT_TRUE(popup && view && appearance);
        QQuickItem* button = findItem(window->contentItem(), "main-menu-button");
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->property("tipShown").toBool());
        QMetaObject::invokeMethod(rig.menu(), "open");
        settle(20);
        EXPECT_FALSE(button->property("tipShown").toBool()) << "the button's tag would cover the menu's first row";
        QMetaObject::invokeMethod(view, "open");
        settle(20);
        QMetaObject::invokeMethod(appearance, "open");
        settle(20);
        for (QObject* menu : {popup, view, appearance}) {
            SCOPED_TRACE(menu->objectName().toStdString() + (look ? " dark" : " light"));
            ASSERT_TRUE(menu->property("opened").toBool());
            auto* background = qvariant_cast<QQuickItem*>(menu->property("background"));
            ASSERT_TRUE(background);
            const QRectF box(background->mapToScene(QPointF(0, 0)), background->size());
            EXPECT_GE(box.left(), 0);
            EXPECT_GE(box.top(), 0);
            EXPECT_LE(box.right(), window->width());
            EXPECT_LE(box.bottom(), window->height());
            const QColor fill = background->property("fill").value<QColor>();
            ASSERT_TRUE(fill.isValid()) << "the menu is not drawn in the kit's paper";
            EXPECT_EQ(fill.lightnessF() < 0.5, look == 1) << fill.name().toStdString();
        }
        QQuickItem* first = nullptr;
        QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
        ASSERT_TRUE(first);
        auto* title = findItem(first, "entry-title");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->property("color").value<QColor>().lightnessF() > 0.5, look == 1);
        EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
    }
    kittest::useLook(0);
}

}  // namespace
}  // namespace moxel
