// On a desktop of its own (Xvfb): "Copy the text" puts the template as it would be typed on the
// X clipboard, as another program reads it (xclip), and nothing but plain text.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <cerrno>

#include "App/AppModel.h"
#include "Shell/Composition/DesktopServices.h"
#include "Sharing/SharePopoverModel.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelFakes.h"
#include "templates/TemplateTestSupport.h"
#include "templatestore/StoreRig.h"

namespace moxel {
namespace {

// The application is built on the first call and never deleted, so it lasts for the rest of the
// process. argc and argv are static because QGuiApplication keeps referring to them after its
// constructor returns. The platform variable has to be set before the constructor, which is where
// Qt picks its platform plugin.
QGuiApplication& desktopApp() {
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

// Runs xclip while this program keeps answering the clipboard's requests; its output.
QString xclip(const QStringList& arguments) {
    QProcess process;
    process.start("xclip", arguments);
    QElapsedTimer timer;
    timer.start();
    // An X selection holds no data of its own: the owner, here this process, answers each request
    // as it comes. Blocking only in waitForFinished would leave xclip waiting, so each round
    // handles events first. The loop ends after ten seconds at the latest, and an xclip that
    // cannot start yields an empty string.
    while (process.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(20);
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(ShareClipboardDesktop, CopyTheTextReachesOtherProgramsAsPlainText) {
    // This comes before desktopApp() because Qt's xcb plugin ends the whole process when it finds
    // no display, instead of failing one test.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    desktopApp();
    test::PinnedMoment pinned;
    testing::DesktopFakes fakes;
    test::TemporaryFolder folder;
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    fakes.fill(options);
    test::writeText(folder.path() / "MyTemplates.json", TemplatePack::mine({}, std::nullopt).encoded());
    options.seams.storageRoot = folder.path();
    addDesktopServices(options);
    AppModel model(std::move(options));
    model.start();
    // The fake queue runs work only when told to, so loading moves on one job at a time here. The
    // bound of 1000 keeps a load that never completes from hanging the test.
    for (int i = 0; i < 1000 && !model.templates().loaded(); ++i) fakes.queue->runNext();
    model.templates().saveMe(MeProfile(std::map<std::string, std::string>{{"first", "Ann"}}));

    // The expected text covers both kinds of field: ${1:friend} gives its default "friend", and
    // ${me.first} gives "Ann" from the profile saved above.
    SharePopoverModel popover(model, test::makeTemplate("thanks", "Thanks, ${1:friend}!\n\u2014 ${me.first}"));
    popover.copyText();
    EXPECT_EQ(xclip({"-o", "-selection", "clipboard"}).toStdString(), "Thanks, friend!\n\u2014 Ann");
    // TARGETS asks the clipboard's owner which formats it offers, one to a line.
    const QStringList targets = xclip({"-o", "-selection", "clipboard", "-t", "TARGETS"}).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(targets.contains("UTF8_STRING")) << targets.join(",").toStdString();
    EXPECT_FALSE(targets.contains("text/html")) << targets.join(",").toStdString();
    model.stop();
}

}  // namespace
}  // namespace moxel
