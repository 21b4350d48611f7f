#pragma once
// Evidence that a field which does not claim to be editable really takes typing: the text the
// user just typed shows up before the caret, or the same field's text changed between two
// reads. A proven field stays proven until another field is proven.
#include <optional>
#include <string_view>
#include <sys/types.h>

#include "Accessibility/FieldSnapshot.h"

namespace moxel {

struct EditEvidence {
    struct Proven {
        pid_t pid = 0;
        ElementRef element;
    };

    std::optional<FieldSnapshot> previous;  // the last snapshot examined that was not admitted at once
    std::optional<Proven> proven;

    // Whether suggestions may be offered in the snapshot's field; `typed` is the text the user
    // typed since focus moved (empty when nothing is known).
    bool admits(const FieldSnapshot& snapshot, std::string_view typed);
};

}  // namespace moxel
