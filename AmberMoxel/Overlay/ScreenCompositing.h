#pragma once
// Whether a compositing manager blends translucent windows on the application's screen, or
// nothing when the display server cannot tell (off X11, or before the application connects).
// Defined by the platform (Linux/X11ScreenCompositing.cpp).
#include <optional>

namespace moxel {

std::optional<bool> screenCompositing();

}  // namespace moxel
