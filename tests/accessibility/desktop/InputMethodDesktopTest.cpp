// While the desktop's input method framework composes (a Japanese or Chinese engine of Fcitx 5
// or IBus), the application's reader reads nothing and types nothing into the field; a plain
// keyboard layout of either framework, or no framework at all, leaves it to its work. The
// frameworks are stand-ins of ours on the suite's session bus, answering as the real ones do.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/DesktopFocus.h"
#include "DesktopHost.h"
#include "DesktopTools.h"
#include "Linux/AtspiReaderPlatform.h"
#include "Platform/Graphemes.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using testing::DesktopHost;
using testing::eventually;

constexpr const char* kComposingReason = "Input method active — host keeps control";

// Fcitx 5's controller (CurrentInputMethod) and IBus's bus object (the GlobalEngine property,
// an engine description serialised in variants) on a connection of their own, served from a
// thread of their own. Each framework is there only while its name is owned.
class InputMethodFrameworks {
public:
    InputMethodFrameworks() {
        thread_ = std::thread([this] { serve(); });
        std::unique_lock lock(mutex_);
        started_.wait(lock, [this] { return ready_; });
    }
    ~InputMethodFrameworks() {
        if (loop_) g_main_loop_quit(loop_);
        if (thread_.joinable()) thread_.join();
    }
    bool connected() const { return connection_ != nullptr; }

    // Which input method each framework says is current; nothing: the framework is not running.
    void set(std::optional<std::string> fcitx, std::optional<std::string> ibus) {
        {
            std::lock_guard lock(mutex_);
            fcitx_ = fcitx.value_or("");
            ibus_ = ibus.value_or("");
        }
        name("org.fcitx.Fcitx5", fcitx.has_value());
        name("org.freedesktop.IBus", ibus.has_value());
    }

private:
    void name(const char* bus, bool own) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            own ? "RequestName" : "ReleaseName", own ? g_variant_new("(su)", bus, 4u) : g_variant_new("(s)", bus),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
        EXPECT_TRUE(reply) << bus << ": " << (error ? error->message : "");
        if (reply) g_variant_unref(reply);
        if (error) g_error_free(error);
    }

    static void method(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* member,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* me = static_cast<InputMethodFrameworks*>(self);
        std::lock_guard lock(me->mutex_);
        if (g_str_equal(member, "CurrentInputMethod")) {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", me->fcitx_.c_str()));
            return;
        }
        (void)interface;
        (void)parameters;
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no such method");
    }

    static GVariant* property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                              GError** error, gpointer self) {
        auto* me = static_cast<InputMethodFrameworks*>(self);
        std::lock_guard lock(me->mutex_);
        if (!g_str_equal(name, "GlobalEngine")) {
            g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
            return nullptr;
        }
        GVariantBuilder attachments;
        g_variant_builder_init(&attachments, G_VARIANT_TYPE("a{sv}"));
        GVariant* description = g_variant_new("(sa{sv}ssss)", "IBusEngineDesc", &attachments, me->ibus_.c_str(),
                                              "Long name", "Description", "ja");
        return g_variant_new_variant(description);
    }

    void serve() {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address) {
            auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
            connection_ = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, nullptr);
        }
        if (connection_) {
            static const char xml[] =
                "<node>"
                " <interface name='org.fcitx.Fcitx.Controller1'>"
                "  <method name='CurrentInputMethod'><arg type='s' direction='out'/></method>"
                " </interface>"
                " <interface name='org.freedesktop.IBus'>"
                "  <property name='GlobalEngine' type='v' access='read'/>"
                " </interface>"
                "</node>";
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
            static const GDBusInterfaceVTable table{method, property, nullptr, {}};
            g_dbus_connection_register_object(connection_, "/controller", node->interfaces[0], &table, this, nullptr,
                                              nullptr);
            g_dbus_connection_register_object(connection_, "/org/freedesktop/IBus", node->interfaces[1], &table, this,
                                              nullptr, nullptr);
            g_dbus_node_info_unref(node);
            loop_ = g_main_loop_new(context, FALSE);
        }
        {
            std::lock_guard lock(mutex_);
            ready_ = true;
        }
        started_.notify_all();
        if (loop_) {
            g_main_loop_run(loop_);
            g_main_loop_unref(loop_);
        }
        if (connection_) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable started_;
    bool ready_ = false;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::string fcitx_, ibus_;
};

class InputMethodDesktop : public DesktopHost {
protected:
    void SetUp() override {
        ASSERT_TRUE(frameworks.connected()) << "no session bus";
        events = makeDesktopFocusEvents();
        launch(MOXEL_QT_HOST);
        if (HasFatalFailure()) return;
        // IBus listens on a bus of its own; here the stand-in answers for it on the session bus.
        // Set after the host started, so that the host's own input handling never meets it.
        const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(session);
        ::setenv("IBUS_ADDRESS", session, 1);
        main = std::make_shared<ManualMainQueue>();
        // The reader as the application builds it.
        reader = makeDesktopReader(main, events);
        ASSERT_TRUE(reader);
    }
    void TearDown() override {
        reader.reset();
        ::unsetenv("IBUS_ADDRESS");
        DesktopHost::TearDown();
    }

    FieldRead read() {
        std::optional<FieldRead> answer;
        reader->read(std::nullopt, {}, nullptr, [&](FieldRead r) { answer = std::move(r); });
        while (!answer) main->runNext();
        return std::move(*answer);
    }

    std::optional<bool> insert(const FieldSnapshot& expected, const std::string& text) {
        std::optional<bool> posted;
        reader->insert(text, 0, false, expected, {}, nullptr, nullptr, [&](bool ok) { posted = ok; });
        while (!posted) main->runNext();
        return posted;
    }

    std::string fieldText() { return host->sendJSON("report single")["text"].get<std::string>(); }

    InputMethodFrameworks frameworks;
    std::shared_ptr<FocusObserver::Source> events;
    std::shared_ptr<ManualMainQueue> main;
    std::shared_ptr<AccessibilityReader> reader;
};

TEST_F(InputMethodDesktop, AComposingInputMethodKeepsTheFieldToItself) {
    const std::string text = "Dear Dana, the spring picnic is on";
    ASSERT_EQ(host->send("focus single"), "ok");
    ASSERT_TRUE(host->setText("single", text));
    ASSERT_EQ(host->send("caret single " + std::to_string(graphemes::utf16Units(text))), "ok");
    ASSERT_TRUE(eventually([&] { return host->sendJSON("report single")["focused"] == true; }));

    // A ready read of the field while nothing composes, for the inserts below.
    frameworks.set(std::nullopt, std::nullopt);
    std::optional<FieldSnapshot> field;
    std::string last;
    ASSERT_TRUE(eventually([&] {
        FieldRead r = read();
        last = r.blockedReason() ? *r.blockedReason() : "";
        if (r.snapshot() && r.snapshot()->context.prefix == text) field = *r.snapshot();
        return field.has_value();
    }, 400)) << last;

    struct Case {
        const char* name;
        std::optional<std::string> fcitx, ibus;
        bool composing;
    };
    const Case cases[] = {
        {"no input method framework", std::nullopt, std::nullopt, false},
        {"Fcitx with a keyboard layout", "keyboard-us", std::nullopt, false},
        {"Fcitx with a Japanese engine", "mozc", std::nullopt, true},
        {"IBus with a keyboard layout", std::nullopt, "xkb:us::eng", false},
        {"IBus with a Chinese engine", std::nullopt, "libpinyin", true},
        {"both, only IBus composing", "keyboard-de", "hangul", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frameworks.set(c.fcitx, c.ibus);
        FieldRead r = read();
        // A read the application was too busy to start says nothing either way.
        for (int i = 0; i < 40 && r.isBusy(); ++i) r = read();
        if (c.composing) {
            ASSERT_TRUE(r.blockedReason());
            EXPECT_EQ(*r.blockedReason(), kComposingReason);
            EXPECT_EQ(insert(*field, " soon"), std::optional<bool>(false));
            EXPECT_EQ(fieldText(), text);
        } else {
            EXPECT_TRUE(!r.blockedReason() || *r.blockedReason() != kComposingReason) << *r.blockedReason();
        }
    }
    // Once the engine is put away, typing goes through again.
    frameworks.set("keyboard-us", std::nullopt);
    EXPECT_EQ(insert(*field, " soon"), std::optional<bool>(true));
    EXPECT_TRUE(eventually([&] { return fieldText() == text + " soon"; })) << fieldText();
}

}  // namespace
}  // namespace moxel
