// Every D-Bus message sent that waits for a reply, counted: libatspi's calls go through one of
// these two, which the including program's own definitions stand in front of. (One may call the
// other: a message is counted once.) Include it in one source of a program only.
#pragma once

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>

static std::atomic<long> roundTrips{0};
static thread_local bool sending = false;
// While set, each counted message's interface, member and path are written to the standard error.
static std::atomic<bool> tellTrips{false};

static void noteTrip(DBusMessage* m) {
    ++roundTrips;
    if (tellTrips)
        std::fprintf(stderr, "  trip %s.%s %s\n", dbus_message_get_interface(m) ? dbus_message_get_interface(m) : "",
                     dbus_message_get_member(m) ? dbus_message_get_member(m) : "",
                     dbus_message_get_path(m) ? dbus_message_get_path(m) : "");
}

extern "C" dbus_bool_t dbus_connection_send_with_reply(DBusConnection* c, DBusMessage* m, DBusPendingCall** p,
                                                       int timeout) {
    using Real = dbus_bool_t (*)(DBusConnection*, DBusMessage*, DBusPendingCall**, int);
    static auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "dbus_connection_send_with_reply"));
    if (!sending) noteTrip(m);
    bool outer = !sending;
    sending = true;
    auto sent = real(c, m, p, timeout);
    if (outer) sending = false;
    return sent;
}

extern "C" DBusMessage* dbus_connection_send_with_reply_and_block(DBusConnection* c, DBusMessage* m, int timeout,
                                                                   DBusError* e) {
    using Real = DBusMessage* (*)(DBusConnection*, DBusMessage*, int, DBusError*);
    static auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "dbus_connection_send_with_reply_and_block"));
    if (!sending) noteTrip(m);
    bool outer = !sending;
    sending = true;
    auto reply = real(c, m, timeout, e);
    if (outer) sending = false;
    return reply;
}
