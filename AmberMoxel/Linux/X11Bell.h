#pragma once
// The display server's bell (XBell at the default volume); nothing without an X display.
namespace moxel::X11Bell {
void ring();
}
