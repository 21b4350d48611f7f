#pragma once
// How long the caret of a host that draws its own text may stay unseen after a key. A caret
// blinks on and off; many hosts show it at once when a key comes, others hide it while keys come
// and show it again only a whole blink (on and off) after the last one. The search after a key
// lasts the slowest usual blink, or the longest this host's caret was seen to stay hidden after
// a key, and a little more for a caret drawn late and the capture that sees it.
//
// Times are uptimes in seconds. Main thread only.
#include <algorithm>
#include <optional>

namespace moxel {

class CaretBlink {
public:
    // The slowest usual blink, on and off (a GTK desktop's default).
    static constexpr double slowestUsual = 1.2;
    // Past the blink: a caret drawn a little after its turn, and the capture that sees it.
    static constexpr double slack = 0.3;
    // The search ends this long after the key at the latest: a request for a suggestion has two
    // seconds from its key, and the model needs the rest.
    static constexpr double limit = 1.7;

    // A key (or words typed for the user) reached the host: its caret's blink starts over.
    void keyed(double at) {
        key_ = at;
        seen_ = false;
    }
    // A capture begun at `at` found the caret for the text typed since the key.
    void seen(double at) {
        if (key_ && !seen_) hidden_ = std::max(hidden_, at - *key_);
        seen_ = true;
    }
    // Captures looked until `at` and none found the caret since the key: it stays hidden at least
    // that long, and the next search looks longer.
    void unseen(double at) {
        if (key_ && !seen_) hidden_ = std::max(hidden_, at - *key_);
    }
    // Another host, or another field: nothing seen holds for it.
    void forget() {
        key_.reset();
        seen_ = false;
        hidden_ = 0;
    }

    // The longest blink to look through: the slowest usual one, or longer when the caret was
    // seen to stay hidden longer.
    double blink() const { return std::max(slowestUsual, hidden_); }
    // When the search for the caret after the last key ends; nothing before any key.
    std::optional<double> searchEnd() const {
        if (!key_) return std::nullopt;
        return *key_ + std::min(blink() + slack, limit);
    }

private:
    std::optional<double> key_;
    bool seen_ = false;
    double hidden_ = 0;
};

}  // namespace moxel
