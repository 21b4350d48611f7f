// The About section of the Settings tab over a real app model: the update row's two forms, the
// updater's switches and the company's locks, the page reached through the main window's route
// to the section, pictures of it free and locked, and the picked icon on the program's windows.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "AppIcon/AppIconChoice.h"
#include "support/FakeInputIdle.h"
#include "About/AboutSettings.h"
#include "About/AboutWindow.h"
#include "App/AppModel.h"
#include "AppIcon/AppIconImage.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Mascot/MoxelPictures.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "support/ImageDifference.h"
#include "support/QmlLint.h"
#include "support/QtTestApp.h"
#include "support/SourceTree.h"
#include "Updater/UpdateHost.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

// Exercises the About settings pane, the About window and the icon choice against a real AppModel.
// PaneRig seeds an in-memory store, builds the model from it, attaches a fake updater and pins the
// pane's clock; the tests then change the model, the store or the updater and read back texts,
// enabled states and QML properties. Picture tests compare grabbed windows with reference images,
// or rewrite those when MOXEL_UPDATE_REFERENCES is 1. Each rig has its own store and model, but
// folders, mascot types and the icon image are process-wide.
struct TreeFolders final : Folders {
    std::filesystem::path root = std::filesystem::path(test::sourceDir()) / "resources";
    std::optional<std::filesystem::path> resource(const std::string& name) const override {
        const auto path = root / name;
        if (!std::filesystem::exists(path)) return std::nullopt;
        return path;
    }
};

// Keeps the switches as plain fields, so a test can see whether a pane's setter really reached the
// updater. The starting values matter: several tests rely on checks being on and downloads being
// off.
struct FakeUpdater final : AppUpdater {
    bool checks = true, downloads = false;
    std::optional<double> last;
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool on) override { checks = on; }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override { downloads = on; }
    std::optional<double> lastUpdateCheckDate() const override { return last; }
};

// The pane holds on to the model it was built from, so it is declared after the model and
// destroyed before it. The signal connection captures this, so a rig must stay at the address
// where it was built.
struct PaneRig {
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::shared_ptr<FakeUpdater> updater = std::make_shared<FakeUpdater>();
    std::unique_ptr<AboutSettings> pane;
    int checks = 0;

    // The store gets its values and forced keys before the model is built from it, so whatever the
    // model reads during construction is already what the test asked for.
    explicit PaneRig(std::set<std::string> forced = {}, PreferenceTable values = {}, nlohmann::json info = {{"CFBundleShortVersionString", "1.4"}}) {
        kittest::kitApp();
        // The static initializer runs with the first rig only; later rigs in the process share the
        // same folders and registrations.
        static bool once = [] {
            Platform::setFolders(std::make_shared<TreeFolders>());
            Mascot::registerTypes();
            return true;
        }();
        (void)once;
        for (auto& [key, value] : values) store->set(value, key);
        // Written after the caller's values, so it wins even if a test passes this key itself.
        store->set(PreferenceValue(true), "onboardingComplete");
        store->setForced(std::move(forced));
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->setUpdater(updater);
        pane = std::make_unique<AboutSettings>(*model, AboutInfo::fromInfo(info));
        // A fixed clock keeps relative texts stable: a check at 1'700'000'000 - 86400 reads as
        // yesterday on whatever day the test runs.
        pane->now = [] { return 1'700'000'000.0; };
        // Counts requests that get through to the model, which lets tests tell a working button
        // from one that does nothing.
        QObject::connect(model.get(), &AppModel::updateWanted, [this] { ++checks; });
    }
};

TEST(AboutSettings, TheUpdateRowTakesItsFormFromTheUpdateState) {
    struct Case {
        std::optional<std::string> waiting;
        bool downloaded;
        std::optional<double> lastCheck;
        const char* title;
        const char* detail;
        const char* button;
    };
    // Times are relative to the rig's fixed clock, so 3 * 3600 = 10800 seconds before it gives "3
    // hours ago". In the last row the check time of 5.0 must leave no trace, because a waiting
    // version takes over the detail line.
    const Case cases[] = {
        {std::nullopt, false, std::nullopt, "Check for updates", "", "Check for Updates"},
        {std::nullopt, true, std::nullopt, "Check for updates", "", "Check for Updates"},  // the flag alone is ignored
        {std::nullopt, false, 1'700'000'000.0 - 86400, "Check for updates", "Last checked yesterday", "Check for Updates"},
        {std::nullopt, false, 1'700'000'000.0 - 3 * 3600, "Check for updates", "Last checked 3 hours ago", "Check for Updates"},
        {"2.0", false, std::nullopt, "Amber Moxel 2.0 is ready", "See what\u2019s new, and update when you like.", "Update\u2026"},
        {"2.0", true, 5.0, "Amber Moxel 2.0 is ready to install", "Install and relaunch when you\u2019re ready.", "Update\u2026"},
    };
    PaneRig rig;
    // One rig serves all rows. Each row assigns all three model fields, so nothing carries over
    // from the row before, and the pane has to work out its texts from the model's present state.
    for (const auto& c : cases) {
        rig.model->updateWaiting = c.waiting;
        rig.model->updateDownloaded = c.downloaded;
        rig.model->lastUpdateCheck = c.lastCheck;
        EXPECT_EQ(rig.pane->updateTitle(), c.title);
        EXPECT_EQ(rig.pane->updateDetail(), QString::fromUtf8(c.detail)) << c.title;
        EXPECT_EQ(rig.pane->updateButton(), QString::fromUtf8(c.button));
    }
    // The last row left version 2.0 waiting and downloaded, so this also shows that the button
    // still raises the signal in that state.
    rig.pane->checkForUpdates();
    EXPECT_EQ(rig.checks, 1);
    EXPECT_EQ(rig.pane->versionLine(), "Version 1.4");
    // The temporary rig lives until the end of the full expression, so its pane is still valid
    // while the line is compared.
    EXPECT_EQ(PaneRig({}, {}, nlohmann::json::object()).pane->versionLine(), "A development build");
    // A version that is a JSON number instead of a string counts as absent and must not throw.
    EXPECT_EQ(PaneRig({}, {}, {{"CFBundleShortVersionString", 14}}).pane->versionLine(), "A development build");
}

TEST(AboutSettings, SwitchesFollowTheUpdaterAndTheCompanysLocks) {
    {
        // Neither key forced: no line under the first, the standing line under the second, and
        // the second follows the first's value with its enabled state.
        PaneRig rig;
        EXPECT_TRUE(rig.pane->automaticUpdates());
        EXPECT_EQ(rig.pane->automaticDetail(), "");
        EXPECT_EQ(rig.pane->installDetail(), "A new version downloads by itself and is ready the next time Amber Moxel opens.");
        EXPECT_TRUE(rig.pane->automaticEnabled());
        EXPECT_TRUE(rig.pane->installEnabled());
        rig.pane->setAutomaticUpdates(false);
        EXPECT_FALSE(rig.updater->checks);
        // The second switch is disabled through the first one's value, not through a lock; turning
        // checks on again frees it.
        EXPECT_FALSE(rig.pane->installEnabled());
        rig.pane->setAutomaticUpdates(true);
        EXPECT_TRUE(rig.updater->checks);
        EXPECT_TRUE(rig.pane->installEnabled());
        // No updater: everything disabled, every text still there.
        rig.model->setUpdater(nullptr);
        EXPECT_FALSE(rig.pane->hasUpdater());
        EXPECT_FALSE(rig.pane->automaticEnabled());
        EXPECT_FALSE(rig.pane->installEnabled());
        EXPECT_EQ(rig.pane->updateButton(), "Check for Updates");
        rig.pane->checkForUpdates();
        // With an updater the same call counted 1 in the test above; without one it must not reach
        // the signal.
        EXPECT_EQ(rig.checks, 0);
    }
    {
        // The company forces checks on: the first switch is locked and says so; the second stays free.
        PaneRig rig({"SUEnableAutomaticChecks"}, {{"SUEnableAutomaticChecks", PreferenceValue(true)}});
        EXPECT_EQ(rig.pane->automaticDetail(), "Your company has turned this on.");
        EXPECT_FALSE(rig.pane->automaticEnabled());
        // Only the first key is forced, and checks are on, so neither reason for disabling the
        // second switch applies.
        EXPECT_TRUE(rig.pane->installEnabled());
        rig.pane->setAutomaticUpdates(false);  // a locked switch cannot be moved
        EXPECT_TRUE(rig.updater->checks);
    }
    {
        // The line says what the company set, even where the updater reports otherwise.
        PaneRig rig({"SUEnableAutomaticChecks", "SUAutomaticallyUpdate"},
                    {{"SUEnableAutomaticChecks", PreferenceValue(false)}, {"SUAutomaticallyUpdate", PreferenceValue(true)}});
        // Switch and line have different sources here: the switch shows the fake updater's true,
        // while the line below comes from the forced false in the store.
        EXPECT_TRUE(rig.pane->automaticUpdates());
        EXPECT_EQ(rig.pane->automaticDetail(), "Your company has turned this off.");
        // The reverse pairing: the fake still reports downloads as off, although the company's
        // forced value is on.
        EXPECT_FALSE(rig.pane->installsAutomatically());
        EXPECT_EQ(rig.pane->installDetail(), "Your company has turned this on.");
        // Disabled by its own lock this time, since automatic updates read as on.
        EXPECT_FALSE(rig.pane->installEnabled());
    }
}

TEST(AboutSettings, TheSettingsTabsAboutSectionIsItsPage) {
    // Declared before the window so that it is already collecting when the QML loads.
    kittest::Messages messages;
    PaneRig rig;
    // Input never rests and the warming's timers never run: no page is warmed.
    MainWindow window(*rig.model, std::make_shared<FakeInputIdle>(0.0), std::make_shared<ClockDelayedWork>(Clock::uptime()));
    window.setInfo({{"CFBundleShortVersionString", "1.4"}});
    window.open();
    kittest::settle();
    // The tab's "about" section is a card of the Settings page, with its model made from the real
    // app model; the route builds the page up to it.
    const QString source = window.routes()->pageFor(window.routes()->tabIndex(MainTab::settings), "about");
    ASSERT_TRUE(source.endsWith("SettingsTab/qml/SettingsPage.qml")) << source.toStdString();
    rig.model->show(Destination{MainTab::settings, SettingsSection::about, {}, {}});
    auto* quick = qobject_cast<QQuickWindow*>(window.window());
    ASSERT_TRUE(quick);
    QQuickItem* card = nullptr;
    // The page is built over several turns of the event loop, so the card is polled for, at most
    // 400 times, and the loop stops as soon as it appears. If it never does, the assertion below
    // ends the test before a null card is used.
    for (int turn = 0; turn < 400 && !card; ++turn) {
        kittest::settle(5);
        card = kittest::Scene::find(quick->contentItem(), "about-settings");
    }
    ASSERT_TRUE(card);
    auto* pane = window.routes()->model<AboutSettings>("aboutSettings");
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->versionLine(), "Version 1.4");
    // The margin's line is the version.
    QQuickItem* marginRow = kittest::Scene::find(quick->contentItem(), "margin-row-10");
    ASSERT_TRUE(marginRow);
    EXPECT_EQ(marginRow->property("before").toString(), "Version 1.4");
    QQuickItem* row = kittest::Scene::find(card, "update-row");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->property("title").toString(), "Check for updates");
    QQuickItem* installs = kittest::Scene::find(card, "automatic-installs");
    ASSERT_TRUE(installs);
    EXPECT_TRUE(installs->isEnabled());
    // Changed on the model and not on the pane, so the QML item follows only if the change is
    // passed on through the pane's notifications.
    rig.model->setAutomaticUpdates(false);
    kittest::settle();
    EXPECT_FALSE(installs->isEnabled());
    rig.model->updateFound("2.0");
    kittest::settle();
    EXPECT_EQ(row->property("title").toString(), "Amber Moxel 2.0 is ready");
    QStringList mine;
    // The Settings page holds other sections too; only messages that name this section's or the
    // mascot's files count against this test.
    for (const auto& m : messages.all())
        if (m.contains("About/") || m.contains("Mascot/")) mine << m;
    EXPECT_TRUE(mine.isEmpty()) << mine.join('\n').toStdString();
}

// Renders the pane alone in a window of its own and returns the picture, or a null image after
// recording a failure. ASSERT macros cannot be used here because they return void, so callers
// check for null.
QImage paneShot(PaneRig& rig, int look) {
    kittest::useLook(look);
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/About/qml/AboutSettings.qml"));
    if (!component.isReady()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return {};
    }
    // The width is given at creation so that wrapped text is laid out for 560 before the implicit
    // height is read to size the window.
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{"pane", QVariant::fromValue<QObject*>(rig.pane.get())}, {"appModel", QVariant::fromValue<QObject*>(rig.model.get())},
         {"width", 560}}));
    if (!root) {
        ADD_FAILURE() << component.errorString().toStdString();
        return {};
    }
    QQuickWindow window;
    window.setColor(QColor(0xF6, 0xF2, 0xEA));
    auto* item = qobject_cast<QQuickItem*>(root.get());
    // This sets the visual parent only; the unique_ptr above still owns the item.
    item->setParentItem(window.contentItem());
    window.resize(560, int(item->implicitHeight()));
    window.show();
    kittest::settle(20);
    QImage shot = window.grabWindow();
    // The look outlives this function, so it is put back to 0 for whatever is rendered next.
    kittest::useLook(0);
    return shot;
}

TEST(AboutSettings, PicturesFreeAndLocked) {
    PaneRig free;
    // One day before the fixed clock, so the picture always shows the same "yesterday" text.
    free.model->lastUpdateCheck = 1'700'000'000.0 - 86400;
    // One key is forced on and the other off, so a single picture covers both wordings of the lock
    // line. The update found below adds the row's other form.
    PaneRig locked({"SUEnableAutomaticChecks", "SUAutomaticallyUpdate"},
                   {{"SUEnableAutomaticChecks", PreferenceValue(true)}, {"SUAutomaticallyUpdate", PreferenceValue(false)},
                    {"appIcon", "AppIconTeam"}});
    locked.model->updateFound("2.0");
    const bool update = qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1;
    const std::tuple<PaneRig*, int, const char*> shots[] = {
        {&free, 0, "about-pane-light.png"}, {&free, 1, "about-pane-dark.png"}, {&locked, 0, "about-pane-locked.png"}};
    for (const auto& [rig, look, file] : shots) {
        const QImage shot = paneShot(*rig, look);
        ASSERT_FALSE(shot.isNull());
        const QString path = QString(MOXEL_ABOUT_REFERENCES) + "/" + file;
        // In update mode the new picture becomes the reference and nothing is compared, so such a
        // run says nothing about regressions.
        if (update) {
            ASSERT_TRUE(shot.save(path));
            continue;
        }
        const QImage reference(path);
        ASSERT_FALSE(reference.isNull()) << "no reference image " << path.toStdString();
        const double share = testing::differing(shot, reference, 24);
        // A failing picture is kept in the temporary folder under the reference's name, so the two
        // can be laid side by side.
        if (share > 0.005) shot.save(QString(::testing::TempDir().c_str()) + "/" + file);
        // Up to half a percent may differ: a share of 0.004 passes, 0.006 fails and is reported as
        // 0.6%. EXPECT lets the remaining pictures be compared after a failure.
        EXPECT_LE(share, 0.005) << file << ": " << share * 100 << "% of the pixels differ";
    }
}

TEST(AboutSettingsWindow, TheMascotWearsThePickedIcon) {
    kittest::Messages messages;
    PaneRig rig({}, {{"appIcon", "AppIconEnterprise"}});
    // Version, build and date are all fixed, because they could otherwise change the window's
    // picture from run to run.
    AboutWindow about(AboutInfo::fromInfo({{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "212"},
                                           {"MoxelBuildDate", "2024-03-05T10:00:00Z"}}),
                      std::filesystem::path(test::sourceDir()) / "resources");
    // The window is given the address of the rig's own choice, so the rig has to outlive it;
    // declaration order sees to that.
    about.wearIcon(&rig.model->iconChoice());
    about.open();
    kittest::settle(20);
    auto* window = qobject_cast<QQuickWindow*>(about.window());
    ASSERT_TRUE(window);
    QQuickItem* mascot = kittest::Scene::find(window->contentItem(), "about-mascot");
    ASSERT_TRUE(mascot);
    EXPECT_EQ(mascot->property("wearing").toString(), "AppIconEnterprise");
    QQuickItem* glasses = kittest::Scene::find(mascot, "moxel-ready-glasses");
    ASSERT_TRUE(glasses);
    // The picked icon has to show on the figure itself, not just in the property: its glasses must
    // be fully opaque.
    EXPECT_EQ(glasses->opacity(), 1);

    const QImage shot = window->grabWindow();
    const QString path = QString(MOXEL_ABOUT_REFERENCES) + "/about-window-enterprise.png";
    if (qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1) {
        EXPECT_TRUE(shot.save(path));
    } else {
        const QImage reference(path);
        ASSERT_FALSE(reference.isNull()) << "no reference image " << path.toStdString();
        const double share = testing::differing(shot, reference, 24);
        if (share > 0.005) shot.save(QString(::testing::TempDir().c_str()) + "/about-window-enterprise.png");
        EXPECT_LE(share, 0.005) << share * 100 << "% of the pixels differ";
    }

    // A new pick reaches the open window.
    rig.model->iconChoice().pick(AppIconPick::shown("AppIconStudentFemale"));
    // Lets the open window take in the pick before its property is read; the window is not
    // reopened.
    kittest::settle(5);
    EXPECT_EQ(mascot->property("wearing").toString(), "AppIconStudentFemale");
    QStringList mine;
    // Only the About window is loaded here, so the filter is wider than in the section's test: a
    // message that mentions QML in upper or lower case fails.
    for (const auto& m : messages.all())
        if (m.contains("qml", Qt::CaseInsensitive)) mine << m;
    EXPECT_TRUE(mine.isEmpty()) << mine.join('\n').toStdString();
}

TEST(AboutViews, PassTheLinter) {
    // A machine without the tool skips the test instead of failing it.
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews({"About/qml/AboutSettings.qml",
                                                        "About/qml/AboutWindow.qml"})),
              "");
}

// ---- The icon on the program's windows

TEST(AppIconChoice, ThePickReachesEveryWindowThroughTheAppModel) {
    PaneRig rig;
    // The icon image is shared by the whole process, so one left by an earlier test would spoil
    // the check for no image below.
    AppIconImage::reset();
    int applied = 0;
    // Stands in for the program's own handler. The tile is read from the choice at the time of the
    // call, so a change of colour alone is drawn as well.
    rig.model->appIconChanged = [&](const AppIconPick& pick) {
        ++applied;
        AppIconImage::show(pick, rig.model->iconChoice().tileShown());
    };
    // At start the standard icon on charcoal is applied once and the installed icon stays.
    rig.model->updateAppIcon();
    rig.model->updateAppIcon();
    // The second call finds nothing changed and must not apply the icon again, so the count stays
    // at 1.
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(AppIconImage::image());
    rig.model->iconChoice().pick(AppIconPick::shown("AppIconRoman"));
    EXPECT_EQ(applied, 2);
    ASSERT_TRUE(AppIconImage::image());
    EXPECT_EQ(AppIconImage::image()->size(), QSize(1024, 1024));
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    rig.model->iconChoice().pick(TileColour::cream());
    // The colour was picked on its own, with the icon unchanged, and still goes through the same
    // callback once.
    EXPECT_EQ(applied, 3);
    // In the 1024 by 1024 image this point lies near the left edge at half height, where the
    // tile's colour is expected and not the figure.
    EXPECT_EQ(TileColour::fromColor(AppIconImage::image()->pixelColor(60, 512)).name(), "Cream");
    EXPECT_EQ(rig.store->string("appIconTile"), "F5EFE6");
    rig.model->iconChoice().pick(AppIconPick::standard());
    rig.model->iconChoice().pick(TileColour::charcoal());
    // Both picks had to be undone: no image is expected for the standard icon on charcoal, the
    // pair the test started with.
    EXPECT_FALSE(AppIconImage::image());
    AppIconImage::reset();
    // The window icon belongs to the application object, which outlives this test, so it is
    // cleared separately from the icon image.
    QGuiApplication::setWindowIcon(QIcon());
}

}  // namespace
}  // namespace moxel
