// The alert that puts the extension store's questions: its texts, its answers (a question asked
// while another is on screen waits its turn, closing the window refuses), and its view loads
// without a warning and passes qmllint.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QTest>

#include "Extensions/ConsentAlert.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "support/QtTestApp.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

QStringList* viewWarnings = nullptr;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // The view's own warnings (the offscreen platform speaks of what it cannot do).
    if (viewWarnings && type != QtDebugMsg && type != QtInfoMsg && message.contains(".qml")) *viewWarnings << message;
}

QString textOf(QWindow* window, const char* name) {
    QObject* found = window ? window->findChild<QObject*>(name) : nullptr;
    return found ? found->property(found->property("title").isValid() ? "title" : "text").toString() : QString("<none>");
}

TEST(ConsentAlertView, AsksInTurnAndClosingRefuses) {
    testing::qtApp();
    Kit::registerTypes();  // as the program does at start: the alert's buttons are the kit's
    QStringList warnings;
    viewWarnings = &warnings;
    QtMessageHandler previous = qInstallMessageHandler(collect);

    ExtensionPackage package;
    package.id = "test.fetcher";
    package.name = "Fetcher";
    const Consent network = Consent::network(package, std::nullopt, "computer");
    std::vector<std::pair<std::string, bool>> answers;
    {
        ConsentAlert alert;
        alert.ask(network, [&](bool allowed) { answers.emplace_back("network", allowed); });
        alert.ask(Consent::otherPeople(), [&](bool allowed) { answers.emplace_back("others", allowed); });
        QWindow* window = alert.window();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->title().toStdString(), network.title);
        EXPECT_EQ(textOf(window, "consent-title").toStdString(), network.title);
        EXPECT_EQ(textOf(window, "consent-detail").toStdString(), network.detail);
        EXPECT_EQ(textOf(window, "consent-allow"), "Allow");
        EXPECT_EQ(textOf(window, "consent-refuse"), "Don't Allow");

        QObject* allow = window->findChild<QObject*>("consent-allow");
        ASSERT_TRUE(allow);
        QMetaObject::invokeMethod(allow, "clicked");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], std::make_pair(std::string("network"), true));
        // The waiting question takes the alert's place.
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(textOf(window, "consent-title").toStdString(), Consent::otherPeople().title);

        window->close();
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[1], std::make_pair(std::string("others"), false));
        EXPECT_FALSE(window->isVisible());

        // A question still open when the alert goes is refused.
        alert.ask(network, [&](bool allowed) { answers.emplace_back("last", allowed); });
    }
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2], std::make_pair(std::string("last"), false));

    qInstallMessageHandler(previous);
    viewWarnings = nullptr;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// Escape and Ctrl+W close the alert as its close button does: the question on screen is refused
// and the next one takes its place.
TEST(ConsentAlertView, EscapeAndCtrlWRefuse) {
    testing::qtApp();
    Kit::registerTypes();
    ExtensionPackage package;
    package.id = "test.fetcher";
    package.name = "Fetcher";
    std::vector<std::pair<std::string, bool>> answers;
    ConsentAlert alert;
    alert.ask(Consent::network(package, std::nullopt, "computer"),
              [&](bool allowed) { answers.emplace_back("network", allowed); });
    alert.ask(Consent::otherPeople(), [&](bool allowed) { answers.emplace_back("others", allowed); });
    QWindow* window = alert.window();
    ASSERT_TRUE(window);
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        window->requestActivate();
        for (int i = 0; i < 20 && QGuiApplication::focusWindow() != window; ++i) QCoreApplication::processEvents();
        ASSERT_EQ(QGuiApplication::focusWindow(), window);
        QTest::keyClick(window, key, modifiers);
        QCoreApplication::processEvents();
    };
    press(Qt::Key_Escape, Qt::NoModifier);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::make_pair(std::string("network"), false));
    EXPECT_TRUE(window->isVisible()) << "the waiting question shows";
    EXPECT_EQ(textOf(window, "consent-title").toStdString(), Consent::otherPeople().title);
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], std::make_pair(std::string("others"), false));
    EXPECT_FALSE(window->isVisible());
}

// In the dark look the alert is a dark window with light words, as every other window of the program.
TEST(ConsentAlertView, FollowsTheDarkLook) {
    testing::qtApp();
    Kit::registerTypes();
    DesktopLook dark;
    dark.dark = true;
    KitAppearance::shared().setDesktop(dark);
    ExtensionPackage package;
    package.id = "test.fetcher";
    package.name = "Fetcher";
    {
        ConsentAlert alert;
        alert.ask(Consent::network(package, std::nullopt, "computer"), [](bool) {});
        auto* window = qobject_cast<QQuickWindow*>(alert.window());
        ASSERT_TRUE(window);
        EXPECT_LT(window->color().lightnessF(), 0.3) << window->color().name().toStdString();
        for (const char* name : {"consent-title", "consent-detail"}) {
            QObject* text = window->findChild<QObject*>(name);
            ASSERT_TRUE(text) << name;
            EXPECT_GT(text->property("color").value<QColor>().lightnessF(), 0.6) << name;
        }
    }
    KitAppearance::shared().setDesktop(DesktopLook{});
}

TEST(ConsentAlertView, QmlLintFindsNothing) {
    QString lint = MOXEL_QMLLINT;
    if (!QFile::exists(lint)) GTEST_SKIP() << "qmllint is not installed";
    // The alert object comes from C++ and has no type description for the linter.
    QStringList args{"--import", "disable", "--type", "disable", "--unqualified", "disable",
                     "--property", "disable", "--compiler", "disable",
                     QString::fromStdString(moxel::test::sourceDir()) + "/AmberMoxel/Extensions/qml/ConsentAlert.qml"};
    QProcess process;
    process.start(lint, args);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString()
                                     << process.readAllStandardError().toStdString();
}

}  // namespace
}  // namespace moxel
