#pragma once
// Where a window that hangs from the status icon goes (the panel, a notice card): next to a spot
// to keep clear (the icon when the tray tells where it is, else the pointer at the click), wholly
// inside the screen's available area, and never over that spot, so that a second click there lands
// on nothing of the window. Below the spot when it fits, else above, else to its right or left;
// centred on the spot along the other axis and pushed back inside the area. Pure; points are
// Qt's global screen coordinates (y downwards).
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace moxel {

namespace TrayPopupPlacement {

// The window's top-left corner. `clear` may be empty (a point); an invalid `area` places the
// window below the spot unclamped.
QPoint place(QSize size, const QRectF& clear, const QRect& area, int gap = 4);

}  // namespace TrayPopupPlacement

}  // namespace moxel
