// The key tap's grabs against the serials of the requests that made them. The X server takes
// other clients' keys between any two requests of ours, also between the requests of one change
// of the claims: a key whose event carries a serial in the middle of a change was judged by the
// grabs the requests up to that serial made, and the tap must judge it the same way, or the key
// is taken twice (as passed on and from its grab) or not at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Linux/X11KeyGrabs.h"

namespace moxel {
namespace {

constexpr int tabCode = 23, aCode = 38, bCode = 56;
constexpr unsigned shiftMask = 1u << 0, lockMask = 1u << 1, numLockMask = 1u << 4;
const std::set<unsigned> plainMasks = {0, lockMask, numLockMask, lockMask | numLockMask};
const std::set<unsigned> shiftedMasks = {shiftMask, shiftMask | lockMask, shiftMask | numLockMask,
                                          shiftMask | lockMask | numLockMask};

// A connection that numbers its requests, as Xlib does, and keeps a log of them.
struct Wire {
    unsigned long next = 1;
    std::vector<std::string> log;
    X11KeyGrabs::Send grab = [this](int kc, unsigned m) { return send("grab", kc, m); };
    X11KeyGrabs::Send ungrab = [this](int kc, unsigned m) { return send("ungrab", kc, m); };
    unsigned long send(const char* what, int kc, unsigned m) {
        log.push_back(std::string(what) + " " + std::to_string(kc) + "/" + std::to_string(m));
        return next++;
    }
    // The serial the next request will have.
    unsigned long at() const { return next; }
};

struct Key {
    int keycode;
    unsigned modifiers;
    unsigned long serial;  // the last request the server had processed when it made the event
    bool grabbed;
};

void expectJudged(const X11KeyGrabs& grabs, const std::vector<Key>& keys, const char* what) {
    for (const Key& k : keys)
        EXPECT_EQ(grabs.covers(k.keycode, k.modifiers, k.serial), k.grabbed)
            << what << ": key " << k.keycode << " with modifiers " << k.modifiers << " at serial " << k.serial;
}

TEST(X11KeyGrabs, AKeyIsJudgedByTheRequestsTheServerHadProcessedAtItsSerial) {
    // A key claimed, let go, and claimed with other modifiers, each in several requests; a key
    // event at every serial between them.
    {
        Wire wire;
        X11KeyGrabs grabs;
        wire.next = 10;
        grabs.change({{tabCode, plainMasks}}, wire.grab, wire.ungrab);  // 10..13: Tab/0 first
        expectJudged(grabs,
                     {{tabCode, 0, 9, false},
                      {tabCode, 0, 10, true},
                      {tabCode, numLockMask, 10, false},
                      {tabCode, numLockMask, 12, true},
                      {tabCode, lockMask | numLockMask, 12, false},
                      {tabCode, lockMask | numLockMask, 13, true},
                      {tabCode, shiftMask, 13, false}},
                     "grabbed in four requests");
    }
    {
        Wire wire;
        X11KeyGrabs grabs;
        grabs.change({{tabCode, plainMasks}}, wire.grab, wire.ungrab);  // 1..4
        wire.next = 20;
        grabs.change({}, wire.grab, wire.ungrab);  // 20..23
        expectJudged(grabs,
                     {{tabCode, 0, 19, true},
                      {tabCode, 0, 20, false},
                      {tabCode, lockMask, 20, true},
                      {tabCode, lockMask, 21, false},
                      {tabCode, lockMask | numLockMask, 22, true},
                      {tabCode, lockMask | numLockMask, 23, false}},
                     "ungrabbed in four requests");
    }
    {
        // Shift+A held, then plain A instead: the shifted sets go first, other keys' requests
        // come between, then the plain sets.
        Wire wire;
        X11KeyGrabs grabs;
        grabs.change({{aCode, shiftedMasks}}, wire.grab, wire.ungrab);  // 1..4
        wire.next = 30;
        grabs.change({{aCode, plainMasks}, {bCode, plainMasks}}, wire.grab, wire.ungrab);
        ASSERT_EQ(wire.log.size(), 16u);
        EXPECT_EQ(wire.log[4], "ungrab 38/1");
        EXPECT_EQ(wire.log[8], "grab 38/0");   // serial 34
        EXPECT_EQ(wire.log[12], "grab 56/0");  // serial 38
        expectJudged(grabs,
                     {{aCode, shiftMask, 29, true},
                      {aCode, shiftMask, 30, false},
                      {aCode, shiftMask | lockMask, 31, false},
                      {aCode, 0, 33, false},
                      {aCode, 0, 34, true},
                      {aCode, shiftMask, 34, false},
                      {bCode, 0, 37, false},
                      {bCode, 0, 38, true}},
                     "ungrabbed and grabbed anew");
    }
}

TEST(X11KeyGrabs, ModifiersAddedToAKeyLeaveItsHeldGrabsInPlace) {
    Wire wire;
    X11KeyGrabs grabs;
    grabs.change({{tabCode, plainMasks}}, wire.grab, wire.ungrab);  // 1..4
    std::set<unsigned> both = plainMasks;
    both.insert(shiftedMasks.begin(), shiftedMasks.end());
    grabs.change({{tabCode, both}}, wire.grab, wire.ungrab);  // 5..8: the shifted sets only
    EXPECT_EQ(wire.log.size(), 8u);
    EXPECT_EQ(wire.log[4], "grab 23/1");
    EXPECT_EQ(grabs.count(), 8);
    expectJudged(grabs,
                 {{tabCode, 0, 4, true},
                  {tabCode, 0, 6, true},
                  {tabCode, shiftMask, 4, false},
                  {tabCode, shiftMask, 5, true},
                  {tabCode, shiftMask | numLockMask, 6, false},
                  {tabCode, shiftMask | numLockMask, 7, true}},
                 "modifiers added");
}

TEST(X11KeyGrabs, ARefusedGrabWasNeverHeld) {
    Wire wire;
    X11KeyGrabs grabs;
    grabs.change({{tabCode, {0, lockMask}}, {aCode, {X11KeyGrabs::anyModifier}}}, wire.grab, wire.ungrab);
    // Tab/0 is serial 1, Tab/Lock 2, A 3; another client held Tab/0.
    grabs.refused(tabCode, 0, 1);
    EXPECT_EQ(grabs.count(), 2);
    EXPECT_EQ(grabs.held().at(tabCode), std::set<unsigned>{lockMask});
    expectJudged(grabs,
                 {{tabCode, 0, 1, false},
                  {tabCode, 0, 2, false},
                  {tabCode, 0, 9, false},
                  {tabCode, lockMask, 1, false},
                  {tabCode, lockMask, 2, true},
                  {aCode, shiftMask | lockMask, 3, true},
                  {aCode, 0, 2, false}},
                 "refused");
}

TEST(X11KeyGrabs, TheTrailBeforeTheLastEventHandledIsForgotten) {
    Wire wire;
    X11KeyGrabs grabs;
    grabs.change({{tabCode, plainMasks}}, wire.grab, wire.ungrab);  // 1..4
    grabs.change({}, wire.grab, wire.ungrab);                       // 5..8
    grabs.forget(6);
    // Events from 6 on are judged as before: Tab/Lock went at 6, Tab/NumLock at 7.
    expectJudged(grabs,
                 {{tabCode, lockMask, 6, false},
                  {tabCode, numLockMask, 6, true},
                  {tabCode, numLockMask, 7, false},
                  {tabCode, lockMask | numLockMask, 7, true}},
                 "forgotten");
    grabs.forget(8);
    EXPECT_FALSE(grabs.covers(tabCode, lockMask | numLockMask, 7));
}

}  // namespace
}  // namespace moxel
