#pragma once
// The field typo fixing reads and writes: the focused field of the application in front, read
// and typed into through the desktop's accessibility. Every answer comes on the main thread.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/MarkSource.h"

namespace moxel {

class TypoField {
public:
    virtual ~TypoField() = default;

    // Reads the focused field of the application in front (the excluded ones refused); answers
    // once.
    virtual void read(std::function<void(FieldRead)> done) = 0;
    // Deletes `deleting` characters before the caret and types `text` (no line breaks), only
    // while the field still is `expected`; asks `proceed` just before the first key goes out,
    // calls `didPost` after the last, then `done(posted)`.
    virtual void insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected,
                        std::function<bool()> proceed, std::function<void()> didPost,
                        std::function<void(bool posted)> done) = 0;
    // Whether words too far back to retype can be replaced where they stand (`replace`).
    virtual bool replacesInPlace() { return false; }
    // Replaces `range` of the field (which must hold `expected`) by `text` without moving the
    // caret; asks `quiet` before writing; then `done(written)`.
    virtual void replace(UTF16Range range, const MarkSource& source, const std::string& expected,
                         const std::string& text, std::function<bool()> quiet, std::function<void(bool)> done) {
        (void)range, (void)source, (void)expected, (void)text, (void)quiet;
        if (done) done(false);
    }
    // The process of the application in front, when known.
    virtual std::optional<pid_t> frontPID() = 0;
    virtual bool secureInput() { return false; }
    virtual bool inputMethodActive() { return false; }
};

}  // namespace moxel
