#include "Accessibility/FocusRepeats.h"

#include <algorithm>

namespace moxel {

void FocusRepeats::sameProcess(pid_t pid) {
    if (pid == pid_) return;
    pid_ = pid;
    element_.clear();
    window_.clear();
}

bool FocusRepeats::repeats(FocusObserver::Event::Kind kind, pid_t pid, const std::string& identity) {
    using Kind = FocusObserver::Event::Kind;
    if (kind != Kind::focused && kind != Kind::windowActivated) return false;
    sameProcess(pid);
    std::string& last = kind == Kind::focused ? element_ : window_;
    bool same = !identity.empty() && identity == last;
    last = identity;
    return same;
}

void FocusRepeats::deactivated(pid_t pid, const std::string& identity) {
    sameProcess(pid);
    if (window_.empty()) window_ = identity;
}

bool FocusRepeats::boundsChanged(const std::string& identity, int x, int y, int width, int height) {
    std::array<int, 4> now{x, y, width, height};
    auto it = bounds_.find(identity);
    if (it != bounds_.end()) {
        Known& known = it->second;
        bool changed = known.reported
                           ? std::find(known.bounds.begin(), known.bounds.end(), now) == known.bounds.end()
                           : std::none_of(known.bounds.begin(), known.bounds.end(),
                                          [&](const std::array<int, 4>& b) { return b[0] == x && b[1] == y; });
        known = {{now}, true};
        return changed;
    }
    // Windows come and go: a long list is started again.
    if (bounds_.size() >= 64) bounds_.clear();
    bounds_.emplace(identity, Known{{now}, true});
    return true;
}

void FocusRepeats::placed(const std::string& identity, const std::vector<std::array<int, 4>>& places) {
    if (places.empty() || bounds_.count(identity)) return;
    if (bounds_.size() >= 64) bounds_.clear();
    bounds_.emplace(identity, Known{places, false});
}

void FocusChurn::deactivated(pid_t pid, std::string field, double now) {
    if (field.empty()) return;  // nothing to come back to
    if (pid_ == pid) return;    // held already: the field it left stays the one to come back to
    pid_ = pid;
    field_ = std::move(field);
    until_ = now + settle;
}

FocusChurn::Judgement FocusChurn::judge(FocusObserver::Event::Kind kind, pid_t pid, const std::string& identity,
                                        double now) {
    using Kind = FocusObserver::Event::Kind;
    if (!holding()) return {};
    if (now >= until_ || pid != pid_) {
        pid_ = 0;
        return {Verdict::pass, true};
    }
    if (kind == Kind::focused && identity == field_) {
        pid_ = 0;
        return {Verdict::drop, false};
    }
    return {Verdict::hold, false};
}

bool FocusChurn::expired(double now) {
    if (!holding() || now < until_) return false;
    pid_ = 0;
    return true;
}

FocusPassage::Judgement FocusPassage::judge(FocusObserver::Event::Kind kind, pid_t pid, bool container,
                                            double now) {
    using Kind = FocusObserver::Event::Kind;
    Judgement j;
    if (holding()) {
        if (now >= until_ || pid != pid_) j.releaseHeld = true;
        else if (kind == Kind::focused) j.dropHeld = true;
        else return j;  // the window's own news goes out; the passage stays held
        pid_ = 0;
    }
    if (kind == Kind::focused && container) {
        pid_ = pid;
        until_ = now + settle;
        j.hold = true;
    }
    return j;
}

bool FocusPassage::expired(double now) {
    if (!holding() || now < until_) return false;
    pid_ = 0;
    return true;
}

}  // namespace moxel
