#include "Linux/X11KeyGrabs.h"

#include <X11/X.h>

#include <algorithm>
#include <iterator>

namespace moxel {

static_assert(X11KeyGrabs::anyModifier == unsigned(AnyModifier));

void X11KeyGrabs::change(const Grabs& wanted, const Send& grab, const Send& ungrab) {
    unsigned long last = 0;
    std::set<int> ungrabbed;
    auto changed = [&](int kc, std::set<unsigned> before) { trail_[kc].push_back({last, std::move(before)}); };
    for (auto it = held_.begin(); it != held_.end();) {
        auto w = wanted.find(it->first);
        // More modifiers for a key (or those refused before, asked for again): only the
        // missing ones are grabbed, the held ones stay in place throughout.
        if (w != wanted.end() && w->second != it->second &&
            std::includes(w->second.begin(), w->second.end(), it->second.begin(), it->second.end())) {
            for (unsigned m : w->second)
                if (!it->second.count(m)) last = grab(it->first, m);
            changed(it->first, it->second);
            it->second = w->second;
            ++it;
            continue;
        }
        if (w == wanted.end() || w->second != it->second) {
            for (unsigned m : it->second) last = ungrab(it->first, m);
            changed(it->first, it->second);
            ungrabbed.insert(it->first);
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [kc, mods] : wanted) {
        if (held_.count(kc)) continue;
        for (unsigned m : mods) last = grab(kc, m);
        // Ungrabbed a moment ago for other modifiers: the change ends with this grab.
        if (ungrabbed.count(kc)) trail_[kc].back().applied = last;
        else changed(kc, {});
        held_[kc] = mods;
    }
}

void X11KeyGrabs::refused(int keycode, unsigned modifiers, unsigned long) {
    auto held = held_.find(keycode);
    if (held == held_.end()) return;
    held->second.erase(modifiers);
    if (held->second.empty()) held_.erase(held);
}

bool X11KeyGrabs::covers(int keycode, unsigned modifiers, unsigned long serial) const {
    const std::set<unsigned>* set = nullptr;
    if (auto it = held_.find(keycode); it != held_.end()) set = &it->second;
    if (auto t = trail_.find(keycode); t != trail_.end()) {
        for (auto c = t->second.rbegin(); c != t->second.rend() && serial < c->applied; ++c) set = &c->before;
    }
    if (!set) return false;
    return set->count(anyModifier) || set->count(modifiers & 0xFF);
}

void X11KeyGrabs::forget(unsigned long serial) {
    for (auto it = trail_.begin(); it != trail_.end();) {
        auto& changes = it->second;
        while (!changes.empty() && changes.front().applied <= serial) changes.pop_front();
        it = changes.empty() ? trail_.erase(it) : std::next(it);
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
