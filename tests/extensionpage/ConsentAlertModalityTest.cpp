// Where the consent alert asks: modal to the main window while that window is on screen, modal
// to the whole application when it is hidden or there is none, so a question never waits behind
// a window the user cannot see; a question waiting its turn is put when the one before it ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QQuickWindow>

#include "Extensions/ConsentAlert.h"
#include "Kit/KitRegistration.h"
#include "kit/KitScene.h"
#include "support/ImageDifference.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

TEST(ConsentAlertModality, OnTheMainWindowOnlyWhileItIsOnScreen) {
    kittest::kitApp();
    QQuickWindow main;
    main.resize(400, 300);
    ConsentAlert alert;
    alert.mainWindow = [&main] { return static_cast<QWindow*>(&main); };
    std::vector<bool> answers;
    const auto record = [&](bool allowed) { answers.push_back(allowed); };

    // Hidden main window: the alert stands alone before every window.
    alert.ask(Consent::otherPeople(), record);
    QWindow* window = alert.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->modality(), Qt::ApplicationModal);
    EXPECT_EQ(window->transientParent(), nullptr);

    // The main window on screen: the next question belongs to it.
    main.show();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!main.isExposed() && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(main.isExposed());
    alert.ask(Consent::otherPeople(), record);
    alert.answer(true);
    ASSERT_EQ(answers, std::vector<bool>{true});
    EXPECT_TRUE(window->isVisible()) << "the waiting question is put at once";
    EXPECT_EQ(window->modality(), Qt::WindowModal);
    EXPECT_EQ(window->transientParent(), &main);
    alert.answer(false);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_FALSE(window->isVisible());

    // Hidden again: alone again.
    main.hide();
    alert.ask(Consent::otherPeople(), record);
    EXPECT_EQ(window->modality(), Qt::ApplicationModal);
    EXPECT_EQ(window->transientParent(), nullptr);
    alert.answer(true);

    // No main window at all.
    alert.mainWindow = [] { return static_cast<QWindow*>(nullptr); };
    alert.ask(Consent::otherPeople(), record);
    EXPECT_EQ(window->modality(), Qt::ApplicationModal);
    alert.answer(false);
    EXPECT_EQ(answers.size(), 4u);
}

// The network question for a package, light and dark, against reviewed pictures.
TEST(ConsentAlertLook, TheNetworkQuestionLooksAsReviewed) {
    kittest::kitApp();
    ExtensionPackage package;
    package.id = "test.rates";
    package.name = "Rates";
    package.network = true;
    for (bool dark : {false, true}) {
        kittest::useLook(dark ? 1 : 0, true);
        ConsentAlert alert;
        alert.mainWindow = [] { return static_cast<QWindow*>(nullptr); };
        bool answered = false;
        alert.ask(Consent::network(package, std::nullopt, "computer"), [&](bool) { answered = true; });
        auto* window = qobject_cast<QQuickWindow*>(alert.window());
        ASSERT_TRUE(window);
        kittest::settle(20);
        const QString path = QString(MOXEL_EXTENSIONPAGE_REFERENCES) + QString("/consent-%1.png").arg(dark ? "dark" : "light");
        if (qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1) QDir().mkpath(MOXEL_EXTENSIONPAGE_REFERENCES);
        EXPECT_TRUE(testing::looksAsReviewed(window->grabWindow(), path)) << path.toStdString();
        alert.answer(false);
        EXPECT_TRUE(answered);
    }
    kittest::useLook(0, true);
}

}  // namespace
}  // namespace moxel
