#pragma once
// For editors that focus a hidden or tiny input element and draw the visible line elsewhere:
// finds the static text that shows the caret's line and takes the caret, typeface, typed line,
// fixed pitch and editor frame from it.
#include <memory>
#include <optional>

#include "Accessibility/AccessibleFieldReader.h"
#include "Accessibility/TextFieldAccess.h"
#include "Completion/TextContext.h"
#include "Platform/Clock.h"

namespace moxel {

struct VisibleTextResolver {
    struct Placement {
        Rect caret;
        std::optional<HostTypeface> typeface;
        PickedLine line;
        std::optional<bool> monospaced;
        std::optional<Rect> editor;
        bool operator==(const Placement&) const = default;
    };

    TextFieldAccess& access;
    std::shared_ptr<Clock> clock = Clock::uptime();

    std::optional<Placement> resolve(const ElementRef& input, const TextContext& context,
                                     std::optional<Rect> hiddenCaret) const;
};

}  // namespace moxel
