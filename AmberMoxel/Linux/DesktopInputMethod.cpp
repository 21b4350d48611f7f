#include "Linux/DesktopInputMethod.h"

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>

#include "Linux/GLibSignalThread.h"

namespace moxel {

namespace {

// A question to a framework waits this long at most; one that timed out is not asked again
// for `quietSpell`.
constexpr int callLimitMs = 60;
constexpr auto quietSpell = std::chrono::seconds(5);

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A call's answer, or nothing; `timedOut` tells a silent framework from an absent one.
GVariant* call(GDBusConnection* c, const char* name, const char* path, const char* interface, const char* method,
               GVariant* parameters, const char* replyType, bool& timedOut) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(c, name, path, interface, method, parameters,
                                                  G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  callLimitMs, nullptr, &error);
    if (error) {
        timedOut = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
        g_error_free(error);
    }
    return reply;
}

std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The open connection, else nothing (a closed one is let go).
GDBusConnection* live(GDBusConnection*& c) {
    if (c && g_dbus_connection_is_closed(c)) {
        g_object_unref(c);
        c = nullptr;
    }
    return c;
}

}  // namespace

DesktopInputMethod::DesktopInputMethod() = default;

DesktopInputMethod::~DesktopInputMethod() {
    for (GDBusConnection* c : {session_, ibus_})
        if (c) {
            g_dbus_connection_close_sync(c, nullptr, nullptr);
            g_object_unref(c);
        }
}

bool DesktopInputMethod::isFcitxLayout(const std::string& inputMethod) {
    return startsWith(inputMethod, "keyboard-") || startsWith(inputMethod, "fcitx-keyboard-");
}

bool DesktopInputMethod::isIBusLayout(const std::string& engine) { return startsWith(engine, "xkb:"); }

bool DesktopInputMethod::requiresHostControl() {
    std::lock_guard lock(mutex_);
    if (auto name = fcitxInputMethod(); name && !name->empty() && !isFcitxLayout(*name)) return true;
    if (auto engine = ibusEngine(); engine && !engine->empty() && !isIBusLayout(*engine)) return true;
    return false;
}

bool DesktopInputMethod::restingAfterSilence(std::chrono::steady_clock::time_point& until) {
    return std::chrono::steady_clock::now() < until;
}

std::optional<std::string> DesktopInputMethod::fcitxInputMethod() {
    if (restingAfterSilence(fcitxQuietUntil_)) return std::nullopt;
    if (!live(session_)) session_ = GLibSignalThread::privateBus(G_BUS_TYPE_SESSION);
    if (!session_) return std::nullopt;
    bool timedOut = false;
    GVariant* reply = call(session_, "org.fcitx.Fcitx5", "/controller", "org.fcitx.Fcitx.Controller1",
                           "CurrentInputMethod", nullptr, "(s)", timedOut);
    if (!reply) {
        if (timedOut) fcitxQuietUntil_ = std::chrono::steady_clock::now() + quietSpell;
        return std::nullopt;
    }
    const gchar* name = nullptr;
    g_variant_get(reply, "(&s)", &name);
    std::string answer = name ? name : "";
    g_variant_unref(reply);
    return answer;
}

std::optional<std::string> DesktopInputMethod::ibusAddress() {
    if (const char* address = std::getenv("IBUS_ADDRESS"); address && *address) return std::string(address);
    std::string file;
    if (const char* named = std::getenv("IBUS_ADDRESS_FILE"); named && *named) {
        file = named;
    } else {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return std::nullopt;
        std::string d = display;
        auto colon = d.find(':');
        if (colon == std::string::npos) return std::nullopt;
        std::string host = d.substr(0, colon);
        std::string number = d.substr(colon + 1);
        number = number.substr(0, number.find('.'));
        if (host.empty()) host = "unix";
        std::string machine = firstLine("/var/lib/dbus/machine-id");
        if (machine.empty()) machine = firstLine("/etc/machine-id");
        if (machine.empty() || number.empty()) return std::nullopt;
        file = std::string(g_get_user_config_dir()) + "/ibus/bus/" + machine + "-" + host + "-" + number;
    }
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (startsWith(line, "IBUS_ADDRESS=") && line.size() > 13) return line.substr(13);
    return std::nullopt;
}

std::optional<std::string> DesktopInputMethod::ibusEngine() {
    if (restingAfterSilence(ibusQuietUntil_)) return std::nullopt;
    auto address = ibusAddress();
    if (!address) return std::nullopt;
    if (live(ibus_) && ibusAt_ != *address) {
        g_dbus_connection_close_sync(ibus_, nullptr, nullptr);
        g_object_unref(ibus_);
        ibus_ = nullptr;
    }
    if (!ibus_) {
        auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        GError* error = nullptr;
        ibus_ = g_dbus_connection_new_for_address_sync(address->c_str(), flags, nullptr, nullptr, &error);
        if (error) g_error_free(error);
        if (!ibus_) {
            // An address file the daemon left behind when it ended: not tried at every key.
            ibusQuietUntil_ = std::chrono::steady_clock::now() + quietSpell;
            return std::nullopt;
        }
        g_dbus_connection_set_exit_on_close(ibus_, FALSE);
        ibusAt_ = *address;
    }
    bool timedOut = false;
    GVariant* reply = call(ibus_, "org.freedesktop.IBus", "/org/freedesktop/IBus", "org.freedesktop.DBus.Properties",
                           "Get", g_variant_new("(ss)", "org.freedesktop.IBus", "GlobalEngine"), "(v)", timedOut);
    if (!reply) {
        if (timedOut) ibusQuietUntil_ = std::chrono::steady_clock::now() + quietSpell;
        return std::nullopt;
    }
    // The engine's description is a serialised object, wrapped in variants: its type name, its
    // attachments, then the engine's name.
    GVariant* value = g_variant_get_child_value(reply, 0);
    g_variant_unref(reply);
    for (int depth = 0; depth < 4 && value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT); ++depth) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    std::optional<std::string> name;
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_TUPLE) && g_variant_n_children(value) >= 3) {
        GVariant* field = g_variant_get_child_value(value, 2);
        if (g_variant_is_of_type(field, G_VARIANT_TYPE_STRING)) name = g_variant_get_string(field, nullptr);
        g_variant_unref(field);
    }
    if (value) g_variant_unref(value);
    return name;
}

}  // namespace moxel
