#pragma once
// Telling our own posted keys from the user's.
//
// Key events posted through XTest carry no user data: the X server delivers them from the
// XTEST slave device like any other synthetic key, and a test driver (xdotool) types through
// the same device. So the tag is a count: a poster announces how many key events (a press is
// two: down and up) it is about to post, before it posts them; the keyboard tap, for each key
// event it sees from the XTEST device, claims one. A claimed event is ours and passes untouched;
// an event seen while nothing is announced is the user's (or a test driver's).
//
// Announcements expire: when no event is claimed within `lifetime` of the last announcement
// (a tap that is not running, events the server dropped), the count falls back to zero, so a
// stale count never swallows later XTEST events of someone else.
//
// `ownEventTag` is the constant our key press records carry (KeyPress::tag) to mark them as
// made here; it never reaches the X server.
#include <chrono>
#include <cstdint>

namespace moxel::PostedKeys {

inline constexpr uint64_t ownEventTag = 0x416D6265724D7831ull;  // "AmberMx1"
inline constexpr std::chrono::milliseconds lifetime{2000};

// Before posting: `events` key events of ours will follow.
void announce(int events);
// After posting fewer than announced (an event that could not be sent): withdraws the rest.
void withdraw(int events);
// By the tap, once per XTEST key event: true (and one fewer pending) when it is one of ours.
bool claim();
// Key events announced and not yet claimed (zero once the announcement expired).
int pending();
// Forgets every announcement (tests).
void reset();

}  // namespace moxel::PostedKeys
