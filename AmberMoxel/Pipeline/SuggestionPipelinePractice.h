#pragma once
// An own editor that can show, after the road's grey guess, the key cap of the key that takes
// the next word: every guess it shows leaves room for the key the road names, and the road
// reveals the key once its Tab-hint delay has passed, when the room was there. An editor
// without this side shows its guesses without a key.
//
// Main thread only.
#include <functional>
#include <optional>
#include <string>

namespace moxel {

class PracticeKeyCap {
public:
    virtual ~PracticeKeyCap() = default;

    // The road's part in every guess the editor shows from now on: `label` answers the label of
    // the key to leave room for (none: no key); `shown` runs right after each guess went up.
    struct Road {
        std::function<std::optional<std::string>()> label;
        std::function<void()> shown;
    };
    virtual void useRoad(Road road) = 0;
    // The guess last shown has room for the key beside it, inside what the user sees of the
    // editor and of the screen.
    virtual bool hasKeyCapRoom() = 0;
    // Places and reveals the key; false when it is already shown or no longer fits.
    virtual bool revealKeyCap() = 0;
    // Takes the key away at once.
    virtual void hideKeyCap() = 0;
};

}  // namespace moxel
