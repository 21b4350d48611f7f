#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/X11KeyGrabs.h"

#include <X11/X.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace moxel {

static_assert(X11KeyGrabs::anyModifier == unsigned(AnyModifier));

void X11KeyGrabs::change(const Grabs& wanted, const Send& grab, const Send& ungrab) {
    struct Request {
        int keycode;
        unsigned modifiers;
        bool grab;
    };
    std::vector<Request> requests;
    std::set<int> kept;
    for (const auto& [kc, mods] : held_) {
        auto w = wanted.find(kc);
        // More modifiers for a key (or those refused before, asked for again): only the
        // missing ones are grabbed, the held ones stay in place throughout.
        if (w != wanted.end() && std::includes(w->second.begin(), w->second.end(), mods.begin(), mods.end())) {
            for (unsigned m : w->second)
                if (!mods.count(m)) requests.push_back({kc, m, true});
            kept.insert(kc);
        } else {
            for (unsigned m : mods) requests.push_back({kc, m, false});
        }
    }
    for (const auto& [kc, mods] : wanted) {
        if (kept.count(kc)) continue;
        for (unsigned m : mods) requests.push_back({kc, m, true});
    }
    // The server takes other clients' keys between any two of these requests: each one is a
    // step of the trail.
    for (const Request& r : requests) {
        auto& mods = held_[r.keycode];
        Step step{0, mods};
        step.serial = (r.grab ? grab : ungrab)(r.keycode, r.modifiers);
        trail_[r.keycode].push_back(std::move(step));
        if (r.grab) mods.insert(r.modifiers);
        else mods.erase(r.modifiers);
        if (mods.empty()) held_.erase(r.keycode);
    }
}

void X11KeyGrabs::refused(int keycode, unsigned modifiers, unsigned long serial) {
    if (auto held = held_.find(keycode); held != held_.end()) {
        held->second.erase(modifiers);
        if (held->second.empty()) held_.erase(held);
    }
    // The steps after the refused request did not have it either.
    if (auto t = trail_.find(keycode); t != trail_.end())
        for (Step& step : t->second)
            if (step.serial > serial) step.before.erase(modifiers);
}

bool X11KeyGrabs::covers(int keycode, unsigned modifiers, unsigned long serial) const {
    const std::set<unsigned>* set = nullptr;
    if (auto it = held_.find(keycode); it != held_.end()) set = &it->second;
    // Back along the trail to the last request the server had processed.
    if (auto t = trail_.find(keycode); t != trail_.end()) {
        for (auto step = t->second.rbegin(); step != t->second.rend() && serial < step->serial; ++step)
            set = &step->before;
    }
    if (!set) return false;
    return set->count(anyModifier) || set->count(modifiers & 0xFF);
}

void X11KeyGrabs::forget(unsigned long serial) {
    for (auto it = trail_.begin(); it != trail_.end();) {
        auto& steps = it->second;
        while (!steps.empty() && steps.front().serial <= serial) steps.pop_front();
        it = steps.empty() ? trail_.erase(it) : std::next(it);
    }
}

void X11KeyGrabs::reset() {
    held_.clear();
    trail_.clear();
}

int X11KeyGrabs::count() const {
    int n = 0;
    for (const auto& [kc, mods] : held_) n += int(mods.size());
    return n;
}

}  // namespace moxel
