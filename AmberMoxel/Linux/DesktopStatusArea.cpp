// The status area on a Linux desktop: a StatusNotifierItem host (the watcher on the session bus
// says whether one registered), or an XEmbed tray (the owner of _NET_SYSTEM_TRAY_S<screen>,
// followed through XFixes on a display connection of our own). The icon (StatusItem/StatusIcon.h)
// picks the kind of area it registers with as it is made, so it is made once an area is there and
// made anew for every new host or new tray owner, which is told as `appeared`.
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <string>

#include "StatusItem/StatusArea.h"

// X11 after ours.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace moxel {

namespace {

constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherPath = "/StatusNotifierWatcher";
constexpr const char* watcherInterface = "org.kde.StatusNotifierWatcher";

}  // namespace

class DesktopStatusArea final : public StatusArea {
    Q_OBJECT
public:
    DesktopStatusArea() {
        watchBus();
        watchTray();
    }
    ~DesktopStatusArea() override {
        tray_.reset();
        if (display_) XCloseDisplay(display_);
    }

    bool present() const override { return host_ || trayOwner_ != 0; }

private slots:
    void hostRegistered() { setHost(true); }

private:
    void watchBus() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        watcher_ = new QDBusServiceWatcher(QString::fromLatin1(watcherService), bus,
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) {
                    // A new watcher knows no host yet: it says so when one registers.
                    setHost(false);
                    if (!owner.isEmpty()) askHost(false);
                });
        bus.connect(QString(), QString::fromLatin1(watcherPath), QString::fromLatin1(watcherInterface),
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
        askHost(true);
    }

    // IsStatusNotifierHostRegistered of the watcher now: waited for at the start (the icon is made
    // right after), asked in passing later.
    void askHost(bool wait) {
        QDBusMessage question = QDBusMessage::createMethodCall(
            QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        question << QString::fromLatin1(watcherInterface) << QStringLiteral("IsStatusNotifierHostRegistered");
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (wait) {
            QDBusMessage reply = bus.call(question, QDBus::Block, 1000);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                host_ = qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
            return;
        }
        auto* call = new QDBusPendingCallWatcher(bus.asyncCall(question, 2000), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
            QDBusPendingReply<QDBusVariant> reply = *answered;
            answered->deleteLater();
            if (!reply.isError() && reply.value().variant().toBool()) setHost(true);
        });
    }

    void setHost(bool registered) {
        const bool came = registered && !host_;
        host_ = registered;
        if (came) emit appeared();
    }

    void watchTray() {
        if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return;
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        int error = 0;
        if (!XFixesQueryExtension(display_, &fixesEvent_, &error)) {
            XCloseDisplay(display_);
            display_ = nullptr;
            return;
        }
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display_));
        selection_ = XInternAtom(display_, name.c_str(), False);
        XFixesSelectSelectionInput(display_, DefaultRootWindow(display_), selection_,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        trayOwner_ = XGetSelectionOwner(display_, selection_);
        XFlush(display_);
        tray_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
        connect(tray_.get(), &QSocketNotifier::activated, this, [this] { readTray(); });
    }

    void readTray() {
        bool came = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != fixesEvent_ + XFixesSelectionNotify) continue;
            const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            if (notify.selection != selection_) continue;
            const Window owner = notify.subtype == XFixesSetSelectionOwnerNotify ? notify.owner : 0;
            if (owner != 0 && owner != trayOwner_) came = true;
            trayOwner_ = owner;
        }
        if (came) emit appeared();
    }

    QDBusServiceWatcher* watcher_ = nullptr;
    bool host_ = false;
    Display* display_ = nullptr;
    int fixesEvent_ = 0;
    Atom selection_ = 0;
    Window trayOwner_ = 0;
    std::unique_ptr<QSocketNotifier> tray_;
};

std::unique_ptr<StatusArea> StatusArea::watch() { return std::make_unique<DesktopStatusArea>(); }

}  // namespace moxel

#include "DesktopStatusArea.moc"
