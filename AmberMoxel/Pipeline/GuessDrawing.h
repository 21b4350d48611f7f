#pragma once
// An own editor that can tell when its grey guess reached the screen: the road counts a guess as
// shown only then. An editor without this side counts as drawing at once.
//
// Main thread only.
#include <functional>
#include <memory>

namespace moxel {

class GuessDrawing {
public:
    virtual ~GuessDrawing() = default;
    // Calls `then(true)` once the guess last shown is drawn on screen, or `then(false)` when it
    // is taken away before that.
    virtual void whenGuessDrawn(std::function<void(bool drawn)> then) = 0;
};

// Runs `shown` once `editor` has its guess on screen (at once when it cannot tell), `lost` (when
// given) when the guess went before it was drawn; neither once `life` has ended.
template <class Editor>
void afterGuessDrawn(const std::shared_ptr<Editor>& editor, std::weak_ptr<bool> life, std::function<void()> shown,
                     std::function<void()> lost) {
    auto* drawing = dynamic_cast<GuessDrawing*>(editor.get());
    if (!drawing) {
        shown();
        return;
    }
    drawing->whenGuessDrawn([life = std::move(life), shown = std::move(shown), lost = std::move(lost)](bool drawn) {
        if (life.expired()) return;
        if (drawn) shown();
        else if (lost) lost();
    });
}

}  // namespace moxel
