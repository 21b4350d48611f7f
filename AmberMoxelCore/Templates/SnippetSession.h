#pragma once
// The walk through a template typed straight into a field: the session keeps its own copy of
// the inserted text and of every stop, applies each keystroke to it as the host applies it,
// and tells the caller which range to select on Tab and Shift-Tab. A plain value owned by its
// caller and changed from one thread at a time. Character offsets inside; UTF-16 units from
// the start of the inserted text in what goes to the host.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Templates/Snippet.h"

namespace moxel {

struct SnippetSession {
    struct Move {
        int64_t location = 0;  // UTF-16
        int64_t length = 0;    // UTF-16
        bool collapse = false;
        int64_t shift = 0;     // characters
        int64_t extend = 0;    // characters
        bool finished = false;
        bool operator==(const Move&) const = default;

        // A move that places the caret and ends the walk.
        static Move caret(int64_t atUTF16, int64_t charactersBeforeEnd);
    };
    struct Selection {
        int64_t location = 0;
        int64_t length = 0;
        bool operator==(const Selection&) const = default;
    };

    std::vector<std::string> body;
    std::vector<OffsetRange> stops;
    std::optional<int64_t> current;
    int64_t caret = 0;
    bool selected = false;

    bool operator==(const SnippetSession&) const = default;

    // Nothing for a snippet with fewer than two stops.
    static std::optional<SnippetSession> start(const Snippet& snippet);

    Selection hostSelection() const;
    // False when the text cannot be applied inside the current stop (the caller ends the walk).
    bool type(const std::string& text);
    bool backspace();
    std::optional<Move> move(bool forward);

private:
    bool replace(OffsetRange range, const std::vector<std::string>& characters);
    int64_t unitsBefore(int64_t offset) const;
    int64_t units(int64_t from, int64_t to) const;
};

}  // namespace moxel
