#pragma once
// The key tap's passive key grabs on the root window, with a trail of the requests that changed
// them. An X event carries the serial of the last request of ours the server had processed when
// it made the event, and the server takes other clients' keys between any two requests of ours,
// also between those of one change: a key seen after we changed a grab is judged by the grabs
// the requests up to its serial made, so that it is taken either from its grab or as already on
// its way, never both and never neither.
#include <deque>
#include <functional>
#include <map>
#include <set>

namespace moxel {

class X11KeyGrabs {
public:
    // X key code -> the modifier sets grabbed for it (X modifier masks, or `anyModifier`).
    using Grabs = std::map<int, std::set<unsigned>>;
    // Sends one grab (or ungrab) request for a key code and modifier set; returns its serial.
    using Send = std::function<unsigned long(int keycode, unsigned modifiers)>;
    static constexpr unsigned anyModifier = 1u << 15;  // X's AnyModifier

    // Asks for the grabs `wanted` in place of those held. A key that keeps its modifier sets and
    // gains some has only those grabbed; one that loses any is ungrabbed and grabbed anew.
    void change(const Grabs& wanted, const Send& grab, const Send& ungrab);
    // The server refused the grab request of `serial`: it never held that grab.
    void refused(int keycode, unsigned modifiers, unsigned long serial);
    // Whether the server had a grab on this key for these modifiers when it made the event of
    // `serial`.
    bool covers(int keycode, unsigned modifiers, unsigned long serial) const;
    // Events before `serial` will not come any more: their part of the trail goes.
    void forget(unsigned long serial);
    // A new connection: nothing held, no trail.
    void reset();

    const Grabs& held() const { return held_; }
    int count() const;

private:
    // A request, and the modifier sets its key had before the server processed it.
    struct Step {
        unsigned long serial;
        std::set<unsigned> before;
    };
    Grabs held_;
    std::map<int, std::deque<Step>> trail_;
};

}  // namespace moxel
