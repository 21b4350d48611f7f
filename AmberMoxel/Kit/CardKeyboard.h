#pragma once
// Keyboard navigation of a grid of cards: the cards in reading order, where focus lands when it
// has no card yet (`start`), the number of columns, and the focused card. A key (with its
// modifiers and phase) moves focus one card or one row, to the first or the last card, or opens
// the focused card; nothing wraps. Keys with Command, Option, Control or Shift, releases, and
// keys outside the eight are ignored and go on to other handlers. Pure value; any thread.
#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

namespace moxel {

enum class CardKey { left, right, up, down, home, end, enter, space, other };
enum class CardPhase { down, repeat, up };

// The grid's columns: as many 240-point columns with 16 points between them as fit, at least 1.
inline int cardColumns(double width) { return std::max(1, int((width + 16) / 256)); }

template <typename Id>
struct CardKeyboard {
    struct Moved { Id id; bool operator==(const Moved&) const = default; };
    struct Opened { Id id; bool operator==(const Opened&) const = default; };
    struct Ignored { bool operator==(const Ignored&) const = default; };
    struct Held { bool operator==(const Held&) const = default; };
    using Outcome = std::variant<Moved, Opened, Ignored, Held>;

    std::vector<Id> ids;
    std::optional<Id> start;
    int columns = 1;
    std::optional<Id> current;

    // Makes `current` a card of `ids`: kept when present, else `start` when present, else the first.
    void take() {
        if (current && index(*current)) return;
        if (start && index(*start)) current = start;
        else current = ids.empty() ? std::nullopt : std::optional<Id>(ids.front());
    }

    // `modified`: Command, Option, Control or Shift held (Caps Lock and the like do not count).
    Outcome press(CardKey key, bool modified, CardPhase phase) {
        if (modified || key == CardKey::other || phase == CardPhase::up || ids.empty()) return Ignored{};
        take();
        auto at = current ? index(*current) : std::nullopt;
        if (!at) return Ignored{};
        if (key == CardKey::enter || key == CardKey::space) {
            if (phase == CardPhase::down) return Opened{*current};
            return Held{};
        }
        int i = int(*at), last = int(ids.size()) - 1, c = std::max(columns, 1), n = i;
        switch (key) {
        case CardKey::left: n = std::max(i - 1, 0); break;
        case CardKey::right: n = std::min(i + 1, last); break;
        case CardKey::up: n = i >= c ? i - c : i; break;
        case CardKey::down: n = i + c <= last ? i + c : (i < c * (last / c) ? last : i); break;
        case CardKey::home: n = 0; break;
        case CardKey::end: n = last; break;
        default: break;
        }
        current = ids[size_t(n)];
        return Moved{*current};
    }

private:
    std::optional<size_t> index(const Id& id) const {
        auto it = std::find(ids.begin(), ids.end(), id);
        if (it == ids.end()) return std::nullopt;
        return size_t(it - ids.begin());
    }
};

}  // namespace moxel
