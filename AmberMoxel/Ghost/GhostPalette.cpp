/*
 * Takes the serif family's name from the font GhostColors builds at size 13.
 */
#include "Ghost/GhostPalette.h"

namespace moxel {

QString GhostPalette::serifFamily() const { return GhostColors::serifFont(13).family(); }

}  // namespace moxel
