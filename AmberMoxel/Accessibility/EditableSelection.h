#pragma once
// Selected text read from another application, and the outcome of replacing it.
#include <optional>
#include <string>
#include <sys/types.h>

#include "Accessibility/TextFieldAccess.h"
#include "Geometry/Geometry.h"

namespace moxel {

struct EditableSelection {
    ElementRef element;    // the text element; for a copied selection, the application's element
    pid_t pid = 0;
    std::string bundleID;
    std::string text;      // no-break spaces read as spaces
    UTF16Range range;      // in the field; (0, length) for a copied selection
    Rect bounds;           // on screen; for a copied selection, the pointer's anchor
    std::optional<Rect> end;  // the selection's end, when known
    bool viaClipboard = false;  // read by copying

    bool operator==(const EditableSelection& other) const {
        return sameElement(element, other.element) && pid == other.pid && bundleID == other.bundleID &&
               text == other.text && range == other.range && bounds == other.bounds && end == other.end &&
               viaClipboard == other.viaClipboard;
    }
};

// `written`: the new text is in the field. `changed`: the selection is no longer the one read,
// or writing was not allowed; nothing was written. `refused`: the field would not take the
// text, or it is too long. `unconfirmed`: the text was sent (pasted, set or typed) but the
// field could not be seen to show it; it may have landed, so it must not be sent again.
enum class SelectionWrite { written, changed, refused, unconfirmed };

}  // namespace moxel
