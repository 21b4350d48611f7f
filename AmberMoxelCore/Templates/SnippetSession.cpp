/*
 * Keeps an editable copy of a snippet's characters with its stops and lets the writer fill them in
 * one after another. Offsets into the body and the stops count characters, and are turned into
 * UTF-16 units only for what is reported to the host. move() makes a stop current, which type()
 * and backspace() need before they change anything. Both edit through replace(), which keeps the
 * other stops in line with the text.
 */
#include "Templates/SnippetSession.h"

#include <algorithm>

#include "Platform/Graphemes.h"
#include "Text/TemplateText.h"

namespace moxel {

SnippetSession::Move SnippetSession::Move::caret(int64_t atUTF16, int64_t charactersBeforeEnd) {
    return Move{atUTF16, 0, false, -charactersBeforeEnd, 0, true};
}

std::optional<SnippetSession> SnippetSession::start(const Snippet& snippet) {
    if (snippet.stops.size() < 2) return std::nullopt;
    SnippetSession session;
    session.body = snippet.characters;
    session.stops = snippet.stops;
    session.caret = static_cast<int64_t>(session.body.size());
    return session;
}

// Clips the range to the body, so offsets outside it add nothing and a reversed range gives 0.
int64_t SnippetSession::units(int64_t from, int64_t to) const {
    int64_t n = 0;
    for (int64_t i = std::max<int64_t>(from, 0); i < to && i < static_cast<int64_t>(body.size()); ++i)
        n += templatetext::utf16Length(body[static_cast<std::size_t>(i)]);
    return n;
}

int64_t SnippetSession::unitsBefore(int64_t offset) const { return units(0, offset); }

SnippetSession::Selection SnippetSession::hostSelection() const {
    if (current && selected) {
        const auto& stop = stops[static_cast<std::size_t>(*current)];
        return {unitsBefore(stop.lower), units(stop.lower, stop.upper)};
    }
    return {unitsBefore(caret), 0};
}

bool SnippetSession::replace(OffsetRange range, const std::vector<std::string>& characters) {
    if (!current) return false;
    const std::size_t index = static_cast<std::size_t>(*current);
    // A copy, because the current stop's upper end changes below while the other stops must be
    // compared with its old bounds.
    const OffsetRange before = stops[index];
    if (range.lower < before.lower || range.upper > before.upper) return false;
    body.erase(body.begin() + range.lower, body.begin() + range.upper);
    body.insert(body.begin() + range.lower, characters.begin(), characters.end());
    int64_t change = static_cast<int64_t>(characters.size()) - (range.upper - range.lower);
    stops[index].upper += change;
    // Stops after the current one in the text move with the edit; those before it stay. The
    // list follows blank numbers, which a template may write out of text order.
    const int64_t size = static_cast<int64_t>(body.size());
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (i == index) continue;
        OffsetRange& s = stops[i];
        bool after = s.lower >= before.upper;
        bool beforeIt = s.upper <= before.lower;
        // Both tests hold only when the two stops are empty at the same offset; the order in the
        // list then decides. Otherwise position decides: with the current stop at 2 to 4 replaced
        // by five characters, a stop at 6 to 7 moves to 9 to 10.
        bool moves = after && beforeIt ? i > index : after;
        if (moves) {
            s.lower += change;
            s.upper += change;
        }
        s.lower = std::clamp<int64_t>(s.lower, 0, size);
        // Relies on lower having been clamped to size first, as std::clamp needs its low bound not
        // above its high one.
        s.upper = std::clamp<int64_t>(s.upper, s.lower, size);
    }
    caret = range.lower + static_cast<int64_t>(characters.size());
    selected = false;
    return true;
}

bool SnippetSession::type(const std::string& text) {
    if (text.empty()) return current.has_value();
    if (!current) return false;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = graphemes::decode(text, i);
        // The whole text is checked before the first edit, so a control or private-use character
        // rejects it with the body untouched.
        if (templatetext::isControlScalar(c) || (c >= 0xE000 && c <= 0xF8FF)) return false;
    }
    for (auto c : templatetext::characters(text)) {
        const auto& stop = stops[static_cast<std::size_t>(*current)];
        // The first character replaces a selected stop; replace() then clears selected, so the
        // rest go in at the caret.
        OffsetRange range = selected ? stop : OffsetRange{caret, caret};
        if (!replace(range, {std::string(c)})) return false;
    }
    return true;
}

bool SnippetSession::backspace() {
    if (!current) return false;
    const auto& stop = stops[static_cast<std::size_t>(*current)];
    if (selected) return replace(stop, {});
    // Removes one whole character and never goes past the start of the stop.
    if (caret > stop.lower) return replace(OffsetRange{caret - 1, caret}, {});
    return false;
}

std::optional<SnippetSession::Move> SnippetSession::move(bool forward) {
    int64_t last = static_cast<int64_t>(stops.size()) - 1;
    int64_t target;
    if (!current) {
        if (!forward) return std::nullopt;
        target = 0;
    } else {
        target = forward ? std::min(*current + 1, last) : std::max<int64_t>(*current - 1, 0);
    }
    int64_t oldEnd = current && selected ? stops[static_cast<std::size_t>(*current)].upper : caret;
    const auto& stop = stops[static_cast<std::size_t>(target)];
    // Filled in before the state changes below, since collapse and shift describe the old
    // position. In "Hi Ann, Bob" with stops 3 to 6 (selected) and 8 to 11, moving forward gives
    // location 8, length 3, shift 2 and extend 3. shift and extend count characters, location and
    // length UTF-16 units.
    Move m;
    m.location = unitsBefore(stop.lower);
    m.length = units(stop.lower, stop.upper);
    m.collapse = selected;
    m.shift = stop.lower - oldEnd;
    m.extend = stop.upper - stop.lower;
    m.finished = target == last;
    current = target;
    selected = stop.upper > stop.lower;
    caret = stop.upper;
    return m;
}

}  // namespace moxel
