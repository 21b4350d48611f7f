#pragma once
// Line commands in the program's own editors. A source whose commands can run there makes the
// command's result through `EditorCommandSource`; the runner (ExtensionOffers) puts it in
// place of the command. An editor that can tell where its caret is on screen implements
// `EditorCaret`, so that the spinner of a running command stands beside it.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Extensions/CommandResult.h"
#include "Geometry/Geometry.h"
#include "Pipeline/RoadTypes.h"

class QQuickItem;

namespace moxel {

class EditorCommandSource {
public:
    virtual ~EditorCommandSource() = default;
    // The result, or the sentence of a failure; called once, on the main thread.
    using Made = std::function<void(std::optional<CommandResult> result, std::string failure)>;
    // Makes the result of a command this source recognised, for an own editor.
    virtual RoadCancel make(const LineCommand& command, const std::string& before, Made made) = 0;
};

class EditorCaret {
public:
    virtual ~EditorCaret() = default;
    // The caret's rectangle in top-left screen coordinates, when the editor is on screen.
    virtual std::optional<Rect> caretRect() = 0;
    // The rectangle of an empty range `back` UTF-16 units before the selection's start (clamped at
    // the text's start), in the same coordinates: where a typed mark stands, such as the slash a
    // menu belongs to. An editor that cannot tell gives its caret.
    virtual std::optional<Rect> caretRect(int64_t back) {
        (void)back;
        return caretRect();
    }
    // The editor's text item, so that a mark can stand inside the view and go with it when it
    // scrolls or moves; none when the editor has no such item.
    virtual QQuickItem* textItem() { return nullptr; }
};

}  // namespace moxel
