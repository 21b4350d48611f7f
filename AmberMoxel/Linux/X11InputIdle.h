#pragma once
// How long the X server has seen no input from any device (the SYNC extension's IDLETIME
// counter): keys, pointer moves and clicks anywhere on the desktop count. Main thread only.

namespace moxel {

// Seconds since the last input event; infinity where there is no X display or no such counter
// (nothing to wait for).
double x11InputAge();

}  // namespace moxel
