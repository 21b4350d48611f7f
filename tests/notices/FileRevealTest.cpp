// A saved file shown in the desktop's file manager: ShowItems on org.freedesktop.FileManager1
// (a stand-in on the test's own session bus) with the file's URI; with no file manager on the
// bus, the file's folder is opened instead.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDesktopServices>
#include <QUrl>

#include "Linux/FileManagerReveal.h"
#include "notices/FileManagerStandIn.h"
#include "notices/NotificationStandIn.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

using test::PrivateSessionBus;
using test::pump;

// Catches what QDesktopServices would open.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    OpenedFiles() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(FileReveal, TheFileManagerShowsTheFileElseItsFolderOpens) {
    testing::qtApp();
    ASSERT_TRUE(PrivateSessionBus::shared().ready()) << "no dbus-daemon";
    OpenedFiles opened;
    FileManagerReveal reveal;
    {
        test::FileManagerStandIn manager;
        ASSERT_TRUE(manager.ready());
        reveal.reveal("/tmp/Exports/Amber Moxel Text Replacements.plist");
        ASSERT_TRUE(pump([&] { return !manager.shown.isEmpty(); }));
        EXPECT_EQ(manager.shown, QStringList{"file:///tmp/Exports/Amber Moxel Text Replacements.plist"});
        pump([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_TRUE(opened.urls.isEmpty()) << "the folder opened as well";
    }
    // No file manager takes the call: the folder opens.
    reveal.reveal("/tmp/Exports/Amber Moxel Text Replacements.plist");
    ASSERT_TRUE(pump([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile("/tmp/Exports")});
}

}  // namespace
}  // namespace moxel

#include "FileRevealTest.moc"
