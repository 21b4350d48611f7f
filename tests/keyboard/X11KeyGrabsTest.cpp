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

constexpr int tab = 23, a = 38, b = 56;
constexpr unsigned shift = 1u << 0, lock = 1u << 1, numLock = 1u << 4;
const std::set<unsigned> plain = {0, lock, numLock, lock | numLock};
const std::set<unsigned> shifted = {shift, shift | lock, shift | numLock, shift | lock | numLock};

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
        grabs.change({{tab, plain}}, wire.grab, wire.ungrab);  // 10..13: Tab/0 first
        expectJudged(grabs,
                     {{tab, 0, 9, false},
                      {tab, 0, 10, true},
                      {tab, numLock, 10, false},
                      {tab, numLock, 12, true},
                      {tab, lock | numLock, 12, false},
                      {tab, lock | numLock, 13, true},
                      {tab, shift, 13, false}},
                     "grabbed in four requests");
    }
    {
        Wire wire;
        X11KeyGrabs grabs;
        grabs.change({{tab, plain}}, wire.grab, wire.ungrab);  // 1..4
        wire.next = 20;
        grabs.change({}, wire.grab, wire.ungrab);  // 20..23
        expectJudged(grabs,
                     {{tab, 0, 19, true},
                      {tab, 0, 20, false},
                      {tab, lock, 20, true},
                      {tab, lock, 21, false},
                      {tab, lock | numLock, 22, true},
                      {tab, lock | numLock, 23, false}},
                     "ungrabbed in four requests");
    }
    {
        // Shift+A held, then plain A instead: the shifted sets go first, other keys' requests
        // come between, then the plain sets.
        Wire wire;
        X11KeyGrabs grabs;
        grabs.change({{a, shifted}}, wire.grab, wire.ungrab);  // 1..4
        wire.next = 30;
        grabs.change({{a, plain}, {b, plain}}, wire.grab, wire.ungrab);
        ASSERT_EQ(wire.log.size(), 16u);
        EXPECT_EQ(wire.log[4], "ungrab 38/1");
        EXPECT_EQ(wire.log[8], "grab 38/0");   // serial 34
        EXPECT_EQ(wire.log[12], "grab 56/0");  // serial 38
        expectJudged(grabs,
                     {{a, shift, 29, true},
                      {a, shift, 30, false},
                      {a, shift | lock, 31, false},
                      {a, 0, 33, false},
                      {a, 0, 34, true},
                      {a, shift, 34, false},
                      {b, 0, 37, false},
                      {b, 0, 38, true}},
                     "ungrabbed and grabbed anew");
    }
}

TEST(X11KeyGrabs, ModifiersAddedToAKeyLeaveItsHeldGrabsInPlace) {
    Wire wire;
    X11KeyGrabs grabs;
    grabs.change({{tab, plain}}, wire.grab, wire.ungrab);  // 1..4
    std::set<unsigned> both = plain;
    both.insert(shifted.begin(), shifted.end());
    grabs.change({{tab, both}}, wire.grab, wire.ungrab);  // 5..8: the shifted sets only
    EXPECT_EQ(wire.log.size(), 8u);
    EXPECT_EQ(wire.log[4], "grab 23/1");
    EXPECT_EQ(grabs.count(), 8);
    expectJudged(grabs,
                 {{tab, 0, 4, true},
                  {tab, 0, 6, true},
                  {tab, shift, 4, false},
                  {tab, shift, 5, true},
                  {tab, shift | numLock, 6, false},
                  {tab, shift | numLock, 7, true}},
                 "modifiers added");
}

TEST(X11KeyGrabs, ARefusedGrabWasNeverHeld) {
    Wire wire;
    X11KeyGrabs grabs;
    grabs.change({{tab, {0, lock}}, {a, {X11KeyGrabs::anyModifier}}}, wire.grab, wire.ungrab);
    // Tab/0 is serial 1, Tab/Lock 2, A 3; another client held Tab/0.
    grabs.refused(tab, 0, 1);
    EXPECT_EQ(grabs.count(), 2);
    EXPECT_EQ(grabs.held().at(tab), std::set<unsigned>{lock});
    expectJudged(grabs,
                 {{tab, 0, 1, false},
                  {tab, 0, 2, false},
                  {tab, 0, 9, false},
                  {tab, lock, 1, false},
                  {tab, lock, 2, true},
                  {a, shift | lock, 3, true},
                  {a, 0, 2, false}},
                 "refused");
}

TEST(X11KeyGrabs, TheTrailBeforeTheLastEventHandledIsForgotten) {
    Wire wire;
    X11KeyGrabs grabs;
    grabs.change({{tab, plain}}, wire.grab, wire.ungrab);  // 1..4
    grabs.change({}, wire.grab, wire.ungrab);             // 5..8
    grabs.forget(6);
    // Events from 6 on are judged as before: Tab/Lock went at 6, Tab/NumLock at 7.
    expectJudged(grabs,
                 {{tab, lock, 6, false}, {tab, numLock, 6, true}, {tab, numLock, 7, false}, {tab, lock | numLock, 7, true}},
                 "forgotten");
    grabs.forget(8);
    EXPECT_FALSE(grabs.covers(tab, lock | numLock, 7));
}

}  // namespace
}  // namespace moxel
