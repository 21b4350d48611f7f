// The status icon as a StatusNotifierItem on the session bus: the item owns a name of its own
// (org.kde.StatusNotifierItem-<pid>-<n>), serves its object at /StatusNotifierItem and registers
// the name with the watcher; the host draws it from the properties and calls back for the clicks.
// The item has no menu of its own, so a host asks for the panel with ContextMenu. With no watcher
// that has a host, the icon docks in the XEmbed tray if one is there (Linux/X11TrayIcon.cpp).
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QtEndian>
#include <unistd.h>

#include "Linux/X11TrayIcon.h"
#include "StatusItem/StatusIcon.h"

namespace moxel {

// One picture of the icon: ARGB32, each pixel in network byte order.
struct NotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using NotifierPixmaps = QList<NotifierPixmap>;

// The tooltip: a symbol name, its pictures, a title and a line under it.
struct NotifierToolTip {
    QString iconName;
    NotifierPixmaps pixmaps;
    QString title;
    QString text;
};

}  // namespace moxel

Q_DECLARE_METATYPE(moxel::NotifierPixmap)
Q_DECLARE_METATYPE(moxel::NotifierToolTip)

namespace moxel {

QDBusArgument& operator<<(QDBusArgument& out, const NotifierPixmap& pixmap) {
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.argb;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, NotifierPixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.argb;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const NotifierToolTip& tip) {
    out.beginStructure();
    out << tip.iconName << tip.pixmaps << tip.title << tip.text;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, NotifierToolTip& tip) {
    in.beginStructure();
    in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    in.endStructure();
    return in;
}

namespace {

constexpr const char* notifierWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* notifierWatcherPath = "/StatusNotifierWatcher";
constexpr const char* notifierWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* notifierItemPath = "/StatusNotifierItem";

// Whether a watcher runs on the bus and a host has registered with it (a watcher alone draws
// nothing).
bool notifierHostThere(const QDBusConnection& bus) {
    QDBusMessage question = QDBusMessage::createMethodCall(
        QString::fromLatin1(notifierWatcherService), QString::fromLatin1(notifierWatcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    question << QString::fromLatin1(notifierWatcherInterface) << QStringLiteral("IsStatusNotifierHostRegistered");
    QDBusMessage reply = bus.call(question, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
}

NotifierPixmaps pixmapsOf(const QIcon& icon) {
    NotifierPixmaps out;
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) sizes = {QSize(22, 22)};
    for (const QSize& size : sizes) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) continue;
        NotifierPixmap pixmap{image.width(), image.height(), {}};
        pixmap.argb.resize(qsizetype(image.width()) * image.height() * 4);
        auto* to = reinterpret_cast<quint32*>(pixmap.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) *to++ = qToBigEndian(row[x]);
        }
        out.push_back(std::move(pixmap));
    }
    return out;
}

}  // namespace

// The object the host reads and calls.
class NotifierItemObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ noName)
    Q_PROPERTY(QString IconName READ noName)
    Q_PROPERTY(moxel::NotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(moxel::NotifierPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ noName)
    Q_PROPERTY(moxel::NotifierPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(moxel::NotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    explicit NotifierItemObject(StatusIcon& icon) : icon_(icon) {}

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QGuiApplication::applicationName(); }
    QString title() const { return QGuiApplication::applicationDisplayName(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString noName() const { return {}; }
    NotifierPixmaps iconPixmap() const { return pixmaps_; }
    NotifierPixmaps noPixmaps() const { return {}; }
    NotifierToolTip toolTip() const { return {QString(), {}, tip_, QString()}; }
    // Clicks come as Activate, SecondaryActivate and ContextMenu: there is no menu to show.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }

    void setPixmaps(NotifierPixmaps pixmaps) {
        pixmaps_ = std::move(pixmaps);
        emit NewIcon();
    }
    void setTip(const QString& tip) {
        if (tip == tip_) return;
        tip_ = tip;
        emit NewToolTip();
    }

public slots:
    void Activate(int, int) { emit icon_.pressed(StatusIcon::Press::primary); }
    void SecondaryActivate(int, int) { emit icon_.pressed(StatusIcon::Press::middle); }
    void ContextMenu(int, int) { emit icon_.pressed(StatusIcon::Press::secondary); }
    // The wheel over the icon does nothing.
    void Scroll(int, const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusIcon& icon_;
    NotifierPixmaps pixmaps_;
    QString tip_;
};

class DBusStatusNotifierItem final : public StatusIcon {
    Q_OBJECT
public:
    // Nothing when the name or the object cannot be had.
    static std::unique_ptr<DBusStatusNotifierItem> registered(QDBusConnection bus) {
        static int made = 0;
        qDBusRegisterMetaType<NotifierPixmap>();
        qDBusRegisterMetaType<NotifierPixmaps>();
        qDBusRegisterMetaType<NotifierToolTip>();
        const QString name = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++made);
        std::unique_ptr<DBusStatusNotifierItem> item(new DBusStatusNotifierItem(bus, name));
        if (!bus.registerObject(QString::fromLatin1(notifierItemPath), &item->object_,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                    QDBusConnection::ExportAllProperties))
            return nullptr;
        item->objectServed_ = true;
        if (!bus.registerService(name)) return nullptr;
        item->nameOwned_ = true;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(notifierWatcherService), QString::fromLatin1(notifierWatcherPath),
            QString::fromLatin1(notifierWatcherInterface), QStringLiteral("RegisterStatusNotifierItem"));
        call << name;
        bus.asyncCall(call, 2000);
        return item;
    }

    ~DBusStatusNotifierItem() override {
        // The name gone, the watcher takes the item away.
        if (nameOwned_) bus_.unregisterService(name_);
        if (objectServed_) bus_.unregisterObject(QString::fromLatin1(notifierItemPath));
    }

    void setIcon(const QIcon& icon) override { object_.setPixmaps(pixmapsOf(icon)); }
    void setToolTip(const QString& text) override { object_.setTip(text); }
    QRect geometry() const override { return {}; }

private:
    DBusStatusNotifierItem(QDBusConnection bus, QString name) : bus_(std::move(bus)), name_(std::move(name)), object_(*this) {}

    QDBusConnection bus_;
    QString name_;
    NotifierItemObject object_;
    bool objectServed_ = false;
    bool nameOwned_ = false;
};

std::unique_ptr<StatusIcon> StatusIcon::make() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && notifierHostThere(bus))
        if (auto item = DBusStatusNotifierItem::registered(bus)) return item;
    return makeX11TrayIcon();
}

}  // namespace moxel

#include "DBusStatusNotifierItem.moc"
