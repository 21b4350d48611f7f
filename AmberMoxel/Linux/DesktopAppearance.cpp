#include "Linux/DesktopAppearance.h"

// GLib before anything of Qt: its `signals` fields meet no macro here.
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace moxel {

namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* portalSettings = "org.freedesktop.portal.Settings";
constexpr const char* interfaceSchema = "org.gnome.desktop.interface";
constexpr const char* a11ySchema = "org.gnome.desktop.a11y.interface";

// The session bus only where one is set up: no bus is ever started for us.
GDBusConnection* sessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    bool present = (address && *address) ||
                   (runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus"));
    if (!present) return nullptr;
    return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

// A portal setting's value, unwrapped from its variants; nullptr when the portal has none.
GVariant* portalRead(GDBusConnection* bus, const char* space, const char* key) {
    if (!bus) return nullptr;
    for (const char* method : {"ReadOne", "Read"}) {
        GVariant* reply = g_dbus_connection_call_sync(bus, portalName, portalPath, portalSettings, method,
                                                      g_variant_new("(ss)", space, key), G_VARIANT_TYPE("(v)"),
                                                      G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
        if (!reply) continue;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
            GVariant* inner = g_variant_get_variant(value);
            g_variant_unref(value);
            value = inner;
        }
        if (value) return value;
    }
    return nullptr;
}

std::optional<uint32_t> portalNumber(GDBusConnection* bus, const char* space, const char* key) {
    GVariant* v = portalRead(bus, space, key);
    if (!v) return std::nullopt;
    std::optional<uint32_t> out;
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(v);
    else if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32)) out = uint32_t(g_variant_get_int32(v));
    g_variant_unref(v);
    return out;
}

std::optional<bool> portalBool(GDBusConnection* bus, const char* space, const char* key) {
    GVariant* v = portalRead(bus, space, key);
    if (!v) return std::nullopt;
    std::optional<bool> out;
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN)) out = g_variant_get_boolean(v);
    g_variant_unref(v);
    return out;
}

// GNOME's settings of a schema, when the schema and key are installed (GSettings aborts otherwise).
GSettings* settingsWith(const char* schema, const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    GSettingsSchema* found = g_settings_schema_source_lookup(source, schema, TRUE);
    if (!found) return nullptr;
    bool has = g_settings_schema_has_key(found, key);
    g_settings_schema_unref(found);
    return has ? g_settings_new(schema) : nullptr;
}

std::optional<bool> darkFromScheme(uint32_t scheme) {
    if (scheme == 1) return true;
    if (scheme == 2) return false;
    return std::nullopt;
}

}  // namespace

struct DesktopAppearance::Watches {
    GDBusConnection* bus = nullptr;
    GSettings* interface = nullptr;  // has "color-scheme"
    GSettings* animations = nullptr;
    GSettings* a11y = nullptr;
    guint portalSignal = 0;
    std::vector<gulong> handlers;  // on `interface`, `animations`, `a11y` in turn, 0 for none
    std::function<void(const DesktopLook&)> changed;
    DesktopAppearance* owner = nullptr;

    void report() {
        if (changed) changed(owner->read());
    }
    static void onPortal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                         gpointer self) {
        static_cast<Watches*>(self)->report();
    }
    static void onSettings(GSettings*, gchar*, gpointer self) { static_cast<Watches*>(self)->report(); }
};

DesktopAppearance::DesktopAppearance() : watches_(std::make_unique<Watches>()) {
    watches_->owner = this;
    watches_->bus = sessionBus();
    watches_->interface = settingsWith(interfaceSchema, "color-scheme");
    watches_->animations = settingsWith(interfaceSchema, "enable-animations");
    watches_->a11y = settingsWith(a11ySchema, "high-contrast");
}

DesktopAppearance::~DesktopAppearance() {
    stop();
    for (GSettings* s : {watches_->interface, watches_->animations, watches_->a11y})
        if (s) g_object_unref(s);
    if (watches_->bus) g_object_unref(watches_->bus);
}

DesktopLook DesktopAppearance::read() {
    DesktopLook look;
    GDBusConnection* bus = watches_->bus;
    if (auto scheme = portalNumber(bus, "org.freedesktop.appearance", "color-scheme")) {
        look.dark = darkFromScheme(*scheme);
    } else if (watches_->interface) {
        gchar* scheme = g_settings_get_string(watches_->interface, "color-scheme");
        std::string s = scheme ? scheme : "";
        g_free(scheme);
        if (s == "prefer-dark") look.dark = true;
        else if (s == "prefer-light") look.dark = false;
    }
    if (auto contrast = portalNumber(bus, "org.freedesktop.appearance", "contrast")) look.highContrast = *contrast == 1;
    else if (auto on = portalBool(bus, a11ySchema, "high-contrast")) look.highContrast = *on;
    else if (watches_->a11y) look.highContrast = g_settings_get_boolean(watches_->a11y, "high-contrast");
    if (auto animate = portalBool(bus, interfaceSchema, "enable-animations")) look.reduceMotion = !*animate;
    else if (watches_->animations) look.reduceMotion = !g_settings_get_boolean(watches_->animations, "enable-animations");
    look.compositing = desktopCompositing();
    return look;
}

void DesktopAppearance::watch(std::function<void(const DesktopLook&)> changed) {
    stop();
    Watches& w = *watches_;
    w.changed = std::move(changed);
    if (w.bus)
        w.portalSignal = g_dbus_connection_signal_subscribe(w.bus, nullptr, portalSettings, "SettingChanged", portalPath,
                                                            nullptr, G_DBUS_SIGNAL_FLAGS_NONE, Watches::onPortal, &w, nullptr);
    for (GSettings* s : {w.interface, w.animations, w.a11y})
        w.handlers.push_back(s ? g_signal_connect(s, "changed", G_CALLBACK(Watches::onSettings), &w) : 0);
}

void DesktopAppearance::stop() {
    Watches& w = *watches_;
    if (w.portalSignal) g_dbus_connection_signal_unsubscribe(w.bus, w.portalSignal);
    w.portalSignal = 0;
    GSettings* all[] = {w.interface, w.animations, w.a11y};
    for (size_t i = 0; i < w.handlers.size() && i < 3; ++i)
        if (w.handlers[i]) g_signal_handler_disconnect(all[i], w.handlers[i]);
    w.handlers.clear();
    w.changed = nullptr;
}

std::unique_ptr<AppearanceSource> makeDesktopAppearanceSource() { return std::make_unique<DesktopAppearance>(); }

}  // namespace moxel
