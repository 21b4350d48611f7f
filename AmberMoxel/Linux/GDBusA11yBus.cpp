#include "Permissions/A11yBus.h"

#include <memory>

#include <gio/gio.h>

namespace moxel::A11yBus {
namespace {

struct Unref {
    void operator()(GDBusConnection* c) const {
        if (c) {
            g_dbus_connection_close_sync(c, nullptr, nullptr);
            g_object_unref(c);
        }
    }
};
using Connection = std::unique_ptr<GDBusConnection, Unref>;

Connection connectTo(const char* address, bool messageBus) {
    if (!address) return nullptr;
    GError* error = nullptr;
    auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                      (messageBus ? G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION : 0));
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &error);
    if (error) g_error_free(error);
    if (c) g_dbus_connection_set_exit_on_close(c, FALSE);
    return Connection(c);
}

Connection session() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error) g_error_free(error);
    Connection c = connectTo(address, true);
    g_free(address);
    return c;
}

GVariant* call(GDBusConnection* c, const char* dest, const char* path, const char* iface, const char* method,
               GVariant* args, const char* replyType, int timeoutMs) {
    if (!c) {
        if (args) g_variant_unref(g_variant_ref_sink(args));
        return nullptr;
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(c, dest, path, iface, method, args,
                                                  replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error);
    if (error) g_error_free(error);
    return reply;
}

GSettings* interfaceSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema) return nullptr;
    GSettings* settings = nullptr;
    if (g_settings_schema_has_key(schema, "toolkit-accessibility"))
        settings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    return settings;
}

std::optional<bool> readEnabled(GDBusConnection* c, int timeoutMs) {
    GVariant* reply = call(c, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), "(v)", timeoutMs);
    if (!reply) return std::nullopt;
    std::optional<bool> out;
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    if (boxed && g_variant_is_of_type(boxed, G_VARIANT_TYPE_BOOLEAN)) out = g_variant_get_boolean(boxed) != FALSE;
    if (boxed) g_variant_unref(boxed);
    g_variant_unref(reply);
    return out;
}

std::optional<std::string> readAddress(GDBusConnection* c, int timeoutMs) {
    GVariant* reply = call(c, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, "(s)", timeoutMs);
    if (!reply) return std::nullopt;
    const gchar* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    std::optional<std::string> out;
    if (text && *text) out = std::string(text);
    g_variant_unref(reply);
    return out;
}

}  // namespace

std::optional<std::string> address(int timeoutMs) {
    Connection c = session();
    return readAddress(c.get(), timeoutMs);
}

std::optional<bool> isEnabled(int timeoutMs) {
    Connection c = session();
    return readEnabled(c.get(), timeoutMs);
}

std::optional<bool> toolkitAccessibility() {
    GSettings* settings = interfaceSettings();
    if (!settings) return std::nullopt;
    bool on = g_settings_get_boolean(settings, "toolkit-accessibility") != FALSE;
    g_object_unref(settings);
    return on;
}

bool switchedOn(int timeoutMs) {
    if (auto on = isEnabled(timeoutMs)) return *on;
    return toolkitAccessibility().value_or(false);
}

bool setEnabled(bool on, int timeoutMs) {
    if (GSettings* settings = interfaceSettings()) {
        g_settings_set_boolean(settings, "toolkit-accessibility", on);
        g_settings_sync();
        g_object_unref(settings);
    }
    Connection c = session();
    GVariant* reply = call(c.get(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                           g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(on)),
                           nullptr, timeoutMs);
    if (!reply) return false;
    g_variant_unref(reply);
    return readEnabled(c.get(), timeoutMs) == std::optional<bool>(on);
}

Probe probeDesktop(int timeoutMs) {
    Connection c = session();
    if (!c) return Probe::denied;
    auto where = readAddress(c.get(), timeoutMs);
    if (!where) return Probe::denied;
    if (readEnabled(c.get(), timeoutMs) == std::optional<bool>(false)) return Probe::denied;
    Connection bus = connectTo(where->c_str(), true);
    if (!bus) return Probe::denied;
    GVariant* reply = call(bus.get(), "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                           "org.a11y.atspi.Accessible", "GetChildren", nullptr, nullptr, timeoutMs);
    if (!reply) return Probe::unavailable;
    bool children = g_variant_is_of_type(reply, G_VARIANT_TYPE("(a(so))"));
    g_variant_unref(reply);
    return children ? Probe::allowed : Probe::unavailable;
}

bool notificationServerPresent(int timeoutMs) {
    Connection c = session();
    GVariant* reply = call(c.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", g_variant_new("(s)", "org.freedesktop.Notifications"), "(b)", timeoutMs);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

bool showInFileManager(const std::string& path, int timeoutMs) {
    Connection c = session();
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return false;
    const gchar* uris[] = {uri, nullptr};
    GVariant* reply = call(c.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                           nullptr, timeoutMs);
    g_free(uri);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

}  // namespace moxel::A11yBus
