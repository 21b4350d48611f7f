#pragma once
// One of the program's own text views as the action menu sees it: whether it takes edits, its
// text and selection, where the selection is on screen, and the write of a replacement (the
// inserted text is then selected). `ownTextView` makes one over a Qt Quick text item (a
// TextEdit or TextInput and the controls built on them), nothing for any other item.
//
// Main thread only. Offsets in UTF-16 units; top-left screen coordinates.
#include <memory>
#include <optional>
#include <string>

#include "Geometry/Geometry.h"
#include "Platform/TextAnalysis.h"

class QQuickItem;

namespace moxel {

class OwnTextView {
public:
    virtual ~OwnTextView() = default;
    // Not read-only and not a password field.
    virtual bool editable() = 0;
    virtual bool singleLine() = 0;
    // It has the keyboard in an active window.
    virtual bool focused() = 0;
    virtual std::string text() = 0;
    virtual UTF16Range selection() = 0;
    // The first character of the selection on screen, when the view is shown.
    virtual std::optional<Rect> selectionRect() = 0;
    // Puts `text` in place of `range` and selects it; false when the view would not take it (it
    // takes no edits now, or it is gone).
    virtual bool replace(UTF16Range range, const std::string& text) = 0;
    // The Qt Quick text item itself, where a mark can be drawn inside the view; none when the
    // view is not one.
    virtual QQuickItem* quickItem() { return nullptr; }
    // It is the Write page's scratchpad, whose page tells an action's failure on its own line.
    virtual bool scratchpad() { return false; }
};

std::shared_ptr<OwnTextView> ownTextView(QQuickItem* item);
// The text view with the keyboard in the program's focused window, or nothing.
std::shared_ptr<OwnTextView> focusedOwnTextView();

}  // namespace moxel
