// Every D-Bus message sent that waits for a reply, counted (support/SentMessages.h). Include it
// in one source of a program only.
#pragma once

#include <dbus/dbus.h>

#include <atomic>
#include <cstdio>

#include "support/SentMessages.h"

static std::atomic<long> roundTrips{0};
// While set, each counted message's interface, member and path are written to the standard error.
static std::atomic<bool> tellTrips{false};

static void noteTrip(DBusMessage* m) {
    ++roundTrips;
    if (tellTrips)
        std::fprintf(stderr, "  trip %s.%s %s\n", dbus_message_get_interface(m) ? dbus_message_get_interface(m) : "",
                     dbus_message_get_member(m) ? dbus_message_get_member(m) : "",
                     dbus_message_get_path(m) ? dbus_message_get_path(m) : "");
}

static const bool countingTrips = (sentMessage = noteTrip, true);
