#pragma once
// A drawn key cap sized for a text font.
#include <string>

namespace moxel {

struct TabHintKey {
    std::string label;
    double width = 0;
    double height = 0;
    double labelSize = 0;
    double gap = 0;     // between the end of the text and the cap
    double lift = 0;    // the cap's bottom edge above the text baseline (negative: below)
    double radius = 0;
    bool operator==(const TabHintKey&) const = default;
};

}  // namespace moxel
