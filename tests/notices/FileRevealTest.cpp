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
#include "notices/NotificationStandIn.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

using test::PrivateSessionBus;
using test::pump;

class FileManagerStandIn final : public QDBusVirtualObject {
public:
    FileManagerStandIn()
        : connection_(QDBusConnection::connectToBus(QString::fromStdString(PrivateSessionBus::shared().address()),
                                                    QStringLiteral("file-manager-stand-in"))) {
        ready_ = connection_.isConnected() &&
                 connection_.registerVirtualObject("/org/freedesktop/FileManager1", this, QDBusConnection::SingleNode) &&
                 connection_.registerService("org.freedesktop.FileManager1");
    }
    ~FileManagerStandIn() override {
        connection_.unregisterService("org.freedesktop.FileManager1");
        connection_.unregisterObject("/org/freedesktop/FileManager1");
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager-stand-in"));
    }
    bool ready() const { return ready_; }
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItems") return false;
        shown << message.arguments().value(0).toStringList();
        connection.send(message.createReply());
        return true;
    }
    QStringList shown;

private:
    QDBusConnection connection_;
    bool ready_ = false;
};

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
        FileManagerStandIn manager;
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
