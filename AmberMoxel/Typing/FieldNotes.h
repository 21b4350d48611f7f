#pragma once
// Notes of the typo fixes typed into one field, kept so that each fixed word can be found again
// in the field's current text (to mark it, show what changed, or put the typed word back).
// Characters are user-perceived characters; ranges count UTF-16 units. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "Accessibility/MarkSource.h"
#include "Platform/TextAnalysis.h"
#include "Typing/TypoFix.h"

namespace moxel {

struct FixNote {
    uint64_t id = 0;       // new for every note
    std::string original;  // the word as typed
    std::string fixed;     // the word typed in its place
    std::string before;    // up to 24 characters of text before the fixed word
    bool operator==(const FixNote&) const = default;
};

class FieldNotes {
public:
    static constexpr std::size_t kept = 40;
    static constexpr std::size_t context = 24;

    struct Located {
        FixNote note;
        UTF16Range range;  // the fixed word in the text
        bool operator==(const Located&) const = default;
    };

    const std::vector<FixNote>& notes() const { return notes_; }
    const ElementRef& element() const { return element_; }
    pid_t pid() const { return pid_; }

    // Keeps the notes while the field is the same element of the same process; otherwise they
    // are dropped and the notes follow this field.
    void enter(const ElementRef& element, pid_t pid);
    // Notes a fixed word; `before` is the field's text up to it (its last 24 characters are kept).
    // The oldest notes go beyond 40.
    void note(std::string original, std::string fixed, std::string_view before);
    // Where each note's fixed word stands in `text`, by location; notes not found are left out.
    std::vector<Located> locate(std::string_view text) const;
    // The same over a read of the field, empty for another field or process.
    std::vector<Located> locate(const MarkSource& source) const;
    // Drops, for each word of a fix put back, the newest note of that word.
    void forgetPutBack(const TypoFix& fix);
    // Drops the note with this note's id.
    void forget(const FixNote& note);
    void leave();

private:
    std::vector<FixNote> notes_;
    ElementRef element_;
    pid_t pid_ = 0;
    uint64_t nextId_ = 1;
};

}  // namespace moxel
