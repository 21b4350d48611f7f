// Every D-Bus message this program sends that waits for a reply, handed to `sentMessage` once:
// libatspi's calls go through one of these two, which the including program's own definitions
// stand in front of. (One may call the other: a message is handed over once.) Set `sentMessage`
// before the messages of interest; include this in one source of a program only.
#pragma once

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <atomic>

static std::atomic<void (*)(DBusMessage*)> sentMessage{nullptr};
static thread_local bool sendingMessage = false;

static void handOverSent(DBusMessage* m) {
    if (auto watch = sentMessage.load()) watch(m);
}

extern "C" dbus_bool_t dbus_connection_send_with_reply(DBusConnection* c, DBusMessage* m, DBusPendingCall** p,
                                                       int timeout) {
    using Real = dbus_bool_t (*)(DBusConnection*, DBusMessage*, DBusPendingCall**, int);
    static auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "dbus_connection_send_with_reply"));
    bool outer = !sendingMessage;
    if (outer) handOverSent(m);
    sendingMessage = true;
    auto sent = real(c, m, p, timeout);
    if (outer) sendingMessage = false;
    return sent;
}

extern "C" DBusMessage* dbus_connection_send_with_reply_and_block(DBusConnection* c, DBusMessage* m, int timeout,
                                                                   DBusError* e) {
    using Real = DBusMessage* (*)(DBusConnection*, DBusMessage*, int, DBusError*);
    static auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "dbus_connection_send_with_reply_and_block"));
    bool outer = !sendingMessage;
    if (outer) handOverSent(m);
    sendingMessage = true;
    auto reply = real(c, m, timeout, e);
    if (outer) sendingMessage = false;
    return reply;
}
