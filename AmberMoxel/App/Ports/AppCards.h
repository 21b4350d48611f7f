#pragma once
// The cards at the caret that close when the road drops its suggestion: the action menu on a
// selection and the fill card of a template's blanks. A card that is opening drops the
// suggestion itself; that drop spares it (`Sparing`). Main thread only.
#include <functional>
#include <memory>

#include "Pipeline/FeaturePorts.h"

namespace moxel {

class BlankFill;
class SelectionMenu;

class AppCards final : public CardsPort {
public:
    // The action menu is made after the road: it is asked for when a card is to close.
    AppCards(std::function<SelectionMenu*()> selectionMenu, std::shared_ptr<BlankFill> fill)
        : selectionMenu_(std::move(selectionMenu)), fill_(std::move(fill)) {}

    void closeSelectionMenu() override;
    void closeFillCard() override;

    // While one lives, a drop of the suggestion leaves the action menu open (it is opening).
    class Sparing {
    public:
        explicit Sparing(AppCards* cards) : cards_(cards) {
            if (cards_) ++cards_->sparing_;
        }
        ~Sparing() {
            if (cards_) --cards_->sparing_;
        }
        Sparing(const Sparing&) = delete;
        Sparing& operator=(const Sparing&) = delete;

    private:
        AppCards* cards_;
    };

private:
    std::function<SelectionMenu*()> selectionMenu_;
    std::shared_ptr<BlankFill> fill_;
    int sparing_ = 0;
};

}  // namespace moxel
