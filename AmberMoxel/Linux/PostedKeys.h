#pragma once
// Telling our own posted keys from the user's.
//
// Key events posted through XTest carry no user data: the X server delivers them from the
// XTEST slave device like any other synthetic key, and a test driver (xdotool) types through
// the same device. So a poster announces the key events it is about to post, in order, before
// it posts them; the keyboard tap, for each key event it sees from the XTEST device, claims it
// when it is the next one announced. A claimed event is ours and passes untouched; an event
// seen while nothing is announced, or one that is not the next announced event (someone else
// typing through XTEST between our events), is the user's.
//
// An announcement may name its events (key code and direction) or only count them; counted
// events match any key event in their turn.
//
// Announcements expire: when no event is claimed within `lifetime` of the last announcement
// (a tap that is not running, events the server dropped), they are forgotten, so a stale
// announcement never swallows later XTEST events of someone else.
#include <chrono>
#include <cstdint>
#include <vector>

namespace moxel::PostedKeys {

inline constexpr std::chrono::milliseconds lifetime{2000};

// One key event about to be posted: the X key code, and press or release.
struct Event {
    int keycode = 0;
    bool press = true;
    bool operator==(const Event&) const = default;
};

// Before posting: these key events of ours will follow, in this order.
void announce(const std::vector<Event>& events);
// Before posting: `events` key events of ours will follow (any keys).
void announce(int events);
// After posting fewer than announced (an event that could not be sent): withdraws the last
// `events` announced.
void withdraw(int events);
// By the tap, once per XTEST key event: true (and the announcement taken) when the event is
// the next one announced.
bool claim(int keycode, bool press);
// The same for an event whose key is not known: takes the next announced event, whatever it is.
bool claim();
// Key events announced and not yet claimed (zero once the announcement expired).
int pending();
// A poster that holds keys back to post them later (until the user lets go of them) counts them
// here, up when it takes one and down once it posted or dropped it: they are on their way too.
void holdBack(int keys);
int heldBack();
// Forgets every announcement (tests).
void reset();

}  // namespace moxel::PostedKeys
