// A StatusNotifierWatcher of our own on the session bus, as a desktop's status area runs one:
// status items register with it, and it clicks them as the area would. Line commands on
// standard input, one answer line each:
//   items                   the registered items, as a JSON array of service names
//   activate <x> <y>        the item's Activate (a click)
//   context <x> <y>         its ContextMenu (a right-click)
//   secondary <x> <y>       its SecondaryActivate (a middle click)
//   quit
// "ready" is printed once the watcher's name is owned.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        // An item names its bus name, or its object path on the caller's connection.
        QString name = service.startsWith('/') ? QString() : service;
        if (name.isEmpty() && calledFromDBus()) name = message().service();
        if (!items_.contains(name)) items_ << name;
        emit StatusNotifierItemRegistered(name);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

static void answer(const QString& line) {
    std::fputs((line + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Watcher watcher;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/StatusNotifierWatcher", &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService("org.kde.StatusNotifierWatcher")) {
        answer("error the watcher's name is taken");
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return QCoreApplication::quit();
        pending.append(buffer, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QStringList words = line.split(' ', Qt::SkipEmptyParts);
            const QString verb = words.value(0);
            if (verb == "quit") return QCoreApplication::quit();
            if (verb == "items") {
                answer(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(watcher.items())).toJson(QJsonDocument::Compact)));
                continue;
            }
            static const QMap<QString, QString> methods{
                {"activate", "Activate"}, {"context", "ContextMenu"}, {"secondary", "SecondaryActivate"}};
            if (!methods.contains(verb)) {
                answer("error unknown command");
                continue;
            }
            if (watcher.items().isEmpty()) {
                answer("none");
                continue;
            }
            auto call = QDBusMessage::createMethodCall(watcher.items().last(), "/StatusNotifierItem",
                                                       "org.kde.StatusNotifierItem", methods[verb]);
            call << words.value(1).toInt() << words.value(2).toInt();
            bus.asyncCall(call);
            answer("ok");
        }
    });
    answer("ready");
    return app.exec();
}

#include "main.moc"
