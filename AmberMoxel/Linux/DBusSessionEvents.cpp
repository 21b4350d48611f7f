#include "App/SessionEvents.h"
#include "Linux/GLibSignalThread.h"

#include <gio/gio.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace moxel {

namespace {

// Listens where GLibSignalThread puts its handlers: the main thread's GLib context, which the
// application's event loop runs, else a thread of its own.
class DBusSessionEvents final : public SessionEvents {
public:
    ~DBusSessionEvents() override { unsubscribe(); }

    void subscribe(std::function<void(Event)> deliver) override {
        unsubscribe();
        {
            std::lock_guard guard(lock_);
            deliver_ = std::move(deliver);
        }
        thread_.start([this] { listen(); }, [this] { unlisten(); }, "session events");
    }

    void unsubscribe() override {
        {
            std::lock_guard guard(lock_);
            deliver_ = nullptr;
        }
        thread_.stop();
    }

private:
    struct Subscription {
        GDBusConnection* connection;
        guint id;
    };

    void emitEvent(Event event) {
        std::lock_guard guard(lock_);
        if (deliver_) deliver_(event);
    }

    static GDBusConnection* bus(GBusType type) { return GLibSignalThread::privateBus(type); }

    void watch(GDBusConnection* c, const char* sender, const char* iface, const char* member, const char* path,
               GDBusSignalCallback callback) {
        guint id = g_dbus_connection_signal_subscribe(c, sender, iface, member, path, nullptr,
                                                      G_DBUS_SIGNAL_FLAGS_NONE, callback, this, nullptr);
        subscriptions_.push_back({c, id});
    }

    // The object path of this process's logind session, if any.
    static std::string sessionPath(GDBusConnection* system) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            system, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
            "GetSessionByPID", g_variant_new("(u)", guint32(getpid())), G_VARIANT_TYPE("(o)"),
            G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
        if (!reply) {
            if (error) g_error_free(error);
            if (const char* id = std::getenv("XDG_SESSION_ID"); id && *id) {
                reply = g_dbus_connection_call_sync(system, "org.freedesktop.login1", "/org/freedesktop/login1",
                                                    "org.freedesktop.login1.Manager", "GetSession",
                                                    g_variant_new("(s)", id), G_VARIANT_TYPE("(o)"),
                                                    G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
            }
            if (!reply) return {};
        }
        const gchar* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        std::string answer = path ? path : "";
        g_variant_unref(reply);
        return answer;
    }

    void listen() {
        if ((system_ = bus(G_BUS_TYPE_SYSTEM))) {
            watch(system_, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                  "/org/freedesktop/login1", &DBusSessionEvents::onSleep);
            auto path = sessionPath(system_);
            if (!path.empty()) {
                watch(system_, "org.freedesktop.login1", "org.freedesktop.login1.Session", "Lock", path.c_str(),
                      &DBusSessionEvents::onLock);
                watch(system_, "org.freedesktop.login1", "org.freedesktop.login1.Session", "Unlock", path.c_str(),
                      &DBusSessionEvents::onUnlock);
                watch(system_, "org.freedesktop.login1", "org.freedesktop.DBus.Properties", "PropertiesChanged",
                      path.c_str(), &DBusSessionEvents::onSessionProperties);
            }
        }
        if ((session_ = bus(G_BUS_TYPE_SESSION))) {
            watch(session_, nullptr, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr,
                  &DBusSessionEvents::onScreenSaver);
            watch(session_, nullptr, "org.gnome.ScreenSaver", "ActiveChanged", nullptr,
                  &DBusSessionEvents::onScreenSaver);
        }
    }

    void unlisten() {
        for (auto& s : subscriptions_) g_dbus_connection_signal_unsubscribe(s.connection, s.id);
        subscriptions_.clear();
        for (GDBusConnection** c : {&system_, &session_}) {
            if (!*c) continue;
            g_dbus_connection_close_sync(*c, nullptr, nullptr);
            g_object_unref(*c);
            *c = nullptr;
        }
    }

    static bool firstBoolean(GVariant* parameters, bool& value) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return false;
        gboolean b = FALSE;
        g_variant_get(parameters, "(b)", &b);
        value = b;
        return true;
    }

    static void onSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p, gpointer self) {
        bool going = false;
        if (firstBoolean(p, going)) static_cast<DBusSessionEvents*>(self)->emitEvent(going ? Event::willSleep : Event::didWake);
    }
    static void onLock(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer self) {
        static_cast<DBusSessionEvents*>(self)->emitEvent(Event::screenLocked);
    }
    static void onUnlock(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer self) {
        static_cast<DBusSessionEvents*>(self)->emitEvent(Event::screenUnlocked);
    }
    static void onScreenSaver(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p,
                              gpointer self) {
        bool active = false;
        if (firstBoolean(p, active))
            static_cast<DBusSessionEvents*>(self)->emitEvent(active ? Event::screenLocked : Event::screenUnlocked);
    }
    static void onSessionProperties(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                    GVariant* p, gpointer self) {
        if (!g_variant_is_of_type(p, G_VARIANT_TYPE("(sa{sv}as)"))) return;
        const gchar* iface = nullptr;
        GVariant* changed = nullptr;
        g_variant_get(p, "(&s@a{sv}@as)", &iface, &changed, nullptr);
        if (changed) {
            gboolean active = FALSE;
            if (iface && std::string(iface) == "org.freedesktop.login1.Session" &&
                g_variant_lookup(changed, "Active", "b", &active))
                static_cast<DBusSessionEvents*>(self)->emitEvent(active ? Event::sessionBecameActive
                                                                        : Event::sessionResignedActive);
            g_variant_unref(changed);
        }
    }

    std::mutex lock_;
    std::function<void(Event)> deliver_;
    GLibSignalThread thread_;
    GDBusConnection* system_ = nullptr;
    GDBusConnection* session_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

}  // namespace

std::shared_ptr<SessionEvents> makeSessionEvents() { return std::make_shared<DBusSessionEvents>(); }

}  // namespace moxel
