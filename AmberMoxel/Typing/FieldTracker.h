#pragma once
// Whether a fresh read of the focused field shows the keys typed since the last read the
// pipeline accepted (the base). A value: the pipeline copies it for each verdict.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Accessibility/FieldSnapshot.h"

namespace moxel {

struct FieldTracker {
    enum class Verdict { current, behind, unrelated, untracked };

    // The state the field should be in after some typed edits.
    struct Expected {
        int64_t location = 0;  // caret, UTF-16 units
        int64_t length = 0;    // document length, UTF-16 units
        std::string prefix;    // text before the caret
        bool operator==(const Expected&) const = default;
    };

    static constexpr std::size_t editLimit = 64;
    static constexpr int64_t comparedUnits = 256;

    std::optional<FieldSnapshot> base;
    std::vector<std::string> edits;       // typed since `base`, oldest first; U+0008 is a Backspace
    std::optional<std::string> lastTyped;  // without a base: the last character typed
    // Focus went to another element since `base` was read: the keys typed since land elsewhere,
    // so the base cannot tell what they made (no read is judged, nothing guessed from it) until
    // a new read is accepted.
    bool elsewhere = false;

    // Records one typed text.
    void key(std::string_view text);
    Verdict verdict(const FieldSnapshot& snapshot) const;
    // Whether the read is of the base's element, in the base's process.
    bool ofBase(const FieldSnapshot& snapshot) const;
    // The last character typed (since the base, when there is one); nothing when none was or the
    // last key was a Backspace.
    std::optional<std::string> lastKey() const;
    // The verdict a tracker without a base gives: behind while the text before the caret does not
    // end with the last key typed, else untracked.
    Verdict byLastKey(const FieldSnapshot& snapshot) const;
    // The state after the first `n` edits (all of them when n is past the end); nothing
    // without a base. The speculative request starts from `expected(edits.size())`.
    std::optional<Expected> expected(std::size_t n) const;
    // Whether the text before the caret ends with every text typed since the base (none of
    // them a Backspace). A read that looks behind yet does so may show the keys landed on a
    // text the host put in the field itself, one that happens to equal an earlier state.
    bool endsWithTyping(const FieldSnapshot& snapshot) const;
    // Accepts a read as the new base.
    void accept(FieldSnapshot snapshot);

private:
    bool shows(const FieldSnapshot& snapshot, std::size_t n) const;
};

const char* name(FieldTracker::Verdict verdict);

}  // namespace moxel
