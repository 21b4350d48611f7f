// What one field read after a key asks a real application, counted at the D-Bus messages the
// reader sends: the reader made in this process over AT-SPI, as the program makes it, reads the
// field of the word processor and a browser's textarea and editable block after each key.
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "Accessibility/AccessibilityReader.h"
#include "Linux/AtspiReaderPlatform.h"
#include "Platform/MainQueue.h"
#include "reach/ReachDesk.h"

namespace {

// Messages that wait for a reply, by what they ask (libatspi's calls go through these two).
std::atomic<long> caretAsks{0}, textAsks{0}, allAsks{0};
thread_local bool sending = false;

void note(DBusMessage* m) {
    ++allAsks;
    const char* member = dbus_message_get_member(m);
    if (!member) return;
    if (std::strcmp(member, "GetText") == 0) ++textAsks;
    if (std::strcmp(member, "Get") == 0) {
        const char* interface = nullptr;
        const char* property = nullptr;
        DBusError error;
        dbus_error_init(&error);
        if (dbus_message_get_args(m, &error, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                  DBUS_TYPE_INVALID) &&
            property && std::strcmp(property, "CaretOffset") == 0)
            ++caretAsks;
        dbus_error_free(&error);
    }
}

}  // namespace

extern "C" dbus_bool_t dbus_connection_send_with_reply(DBusConnection* c, DBusMessage* m, DBusPendingCall** p,
                                                       int timeout) {
    using Real = dbus_bool_t (*)(DBusConnection*, DBusMessage*, DBusPendingCall**, int);
    static auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "dbus_connection_send_with_reply"));
    bool outer = !sending;
    if (outer) note(m);
    sending = true;
    auto sent = real(c, m, p, timeout);
    if (outer) sending = false;
    return sent;
}

extern "C" DBusMessage* dbus_connection_send_with_reply_and_block(DBusConnection* c, DBusMessage* m, int timeout,
                                                                   DBusError* e) {
    using Real = DBusMessage* (*)(DBusConnection*, DBusMessage*, int, DBusError*);
    static auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "dbus_connection_send_with_reply_and_block"));
    bool outer = !sending;
    if (outer) note(m);
    sending = true;
    auto reply = real(c, m, timeout, e);
    if (outer) sending = false;
    return reply;
}

namespace {

using namespace moxel;
using namespace moxel::test::reach;

class ReachReads : public ::testing::Test {
protected:
    // In `name`'s field (a browser's "area" or "edit"), the phrase, then a letter and a Backspace
    // a few times: every read after a key shows the key and asks the host for the caret and the
    // text once each.
    void readsAfterKeys(const std::string& name, const std::string& field) {
        auto app = application(name);
        ASSERT_TRUE(app);
        ReachDesk desk(*app);
        auto problem = desk.startApplication();
        ASSERT_FALSE(problem) << *problem;
        auto watch = std::make_shared<AXWatch>();
        auto atspi = std::make_shared<AtspiFieldAccess>(watch);
        auto metrics = makeQtTypefaceMetrics();
        auto events = std::make_shared<AtspiFocusEvents>(atspi->thread());
        auto main = std::make_shared<ManualMainQueue>();
        AccessibilityReader::Dependencies d;
        d.access = atspi;
        d.watch = watch;
        d.platform = std::make_shared<AtspiReaderPlatform>(atspi, events, metrics);
        d.mainQueue = main;
        d.metrics = metrics;
        AccessibilityReader reader(std::move(d));
        ASSERT_TRUE(desk.focusField(field)) << desk.diagnostics();
        desk.type(typed);
        ASSERT_EQ(desk.textOnce(typed), typed);
        auto read = [&] {
            std::optional<FieldRead> answer;
            reader.read(std::nullopt, {}, nullptr, [&](FieldRead r) { answer = std::move(r); });
            while (!answer) main->runNext();
            return std::move(*answer);
        };
        auto prefixOf = [](const FieldRead& r) { return r.snapshot() ? r.snapshot()->context.prefix : std::string(); };
        // The first reads find the field.
        bool found = false;
        for (int i = 0; i < 100 && !found; ++i) {
            found = prefixOf(read()).ends_with(typed);
            if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(found);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const std::string expected = i % 2 == 0 ? typed + "s" : typed;
            desk.key(i % 2 == 0 ? "s" : "BackSpace");
            ASSERT_EQ(desk.textOnce(expected), expected);
            long caret = caretAsks, text = textAsks, all = allAsks;
            auto r = read();
            ASSERT_TRUE(r.snapshot());
            EXPECT_EQ(prefixOf(r), expected);
            EXPECT_EQ(caretAsks - caret, 1) << "messages of the read: " << allAsks - all;
            EXPECT_EQ(textAsks - text, 1) << "messages of the read: " << allAsks - all;
        }
    }
};

TEST_F(ReachReads, TheWordProcessorIsAskedForItsCaretAndTextOnce) { readsAfterKeys("writer", ""); }

TEST_F(ReachReads, ABrowsersFieldsAreAskedForTheirCaretAndTextOnce) {
    readsAfterKeys("firefox", "area");
    readsAfterKeys("firefox", "edit");
}

}  // namespace
