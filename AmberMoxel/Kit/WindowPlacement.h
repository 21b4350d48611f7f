#pragma once
// Where the program's own windows first appear. Main thread.
#include <QSize>

class QWindow;

namespace moxel {

// Gives the window `size`, centred on its screen's available area (the primary screen's when it
// has none yet).
void placeCentred(QWindow* window, QSize size);

}  // namespace moxel
