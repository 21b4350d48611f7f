#pragma once
// The road's port to the grey text at another application's caret: how a field's style draws,
// the key cap beside the text, showing and hiding, and text widths in the plan's font.
//
// Main thread only.
#include <optional>
#include <string>

#include "Accessibility/FieldSnapshot.h"
#include "Design/TabHintKey.h"
#include "Overlay/SuggestionOverlay.h"
#include "Overlay/SuggestionStyle.h"

namespace moxel {

class DisplayPort {
public:
    virtual ~DisplayPort() = default;

    // How the field's style draws; nothing while no style is known.
    virtual std::optional<SuggestionRenderPlan> plan(const FieldSnapshot& field) = 0;
    // The field read now goes on from the one the grey text's look was last planned for: the
    // same paragraph in the same typeface (a display that keeps no look between plans: true).
    virtual bool continues(const FieldSnapshot&) { return true; }
    // The key cap to leave room for beside the text, when there is one and it fits.
    virtual std::optional<TabHintKey> keyCap(const FieldSnapshot& field, const SuggestionRenderPlan& plan) = 0;
    // Lays out and shows the text; false when it found no place.
    virtual bool show(const std::string& text, const SuggestionRenderPlan& plan,
                      const std::optional<SuggestionHint>& hint) = 0;
    // The last show kept room for the key cap.
    virtual bool keyCapRoom() = 0;
    // Shows the key cap beside the grey text of `field` (the field the text stands in, when known),
    // inside the part of the field's scroll view that is on screen.
    virtual void revealKeyCap(const std::optional<FieldSnapshot>& field) = 0;
    virtual void hide() = 0;
    // Width of the text in the plan's font, to slide the rest of a suggestion after typed words.
    virtual double advance(const std::string& text, const SuggestionRenderPlan& plan) = 0;
    // The system's appearance is dark (a key cap with no background measured follows it).
    virtual bool systemIsDark() = 0;
};

}  // namespace moxel
