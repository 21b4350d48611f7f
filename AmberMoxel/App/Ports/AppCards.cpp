/*
 * Closes the action menu and the fill card only if each exists and is open, sparing the menu while
 * `sparing_` is above zero.
 */
#include "App/Ports/AppCards.h"

#include "FillCard/BlankFill.h"
#include "SelectionMenu/SelectionMenu.h"

namespace moxel {

void AppCards::closeSelectionMenu() {
    if (sparing_ > 0 || !selectionMenu_) return;
    if (SelectionMenu* menu = selectionMenu_(); menu && menu->isOpen()) menu->close();
}

void AppCards::closeFillCard() {
    if (fill_ && fill_->isOpen()) fill_->close();
}

}  // namespace moxel
