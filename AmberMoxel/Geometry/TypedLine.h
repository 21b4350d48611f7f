#pragma once
// The typed text's ink left of the caret on screen.
#include <string>

#include "Geometry/Geometry.h"

namespace moxel {

struct TypedLine {
    std::string tail;  // the typed text whose ink is measured
    Rect bounds;       // that ink's rectangle on screen
    bool recognized = false;
    bool inkLeft = false;

    bool operator==(const TypedLine&) const = default;
};

}  // namespace moxel
