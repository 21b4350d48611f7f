#pragma once
// What the card under the caret says when a phrasebook is switched by a typed command: its title,
// its sentence, the few words that fit two lines of chips with the count of the rest, and where
// the card goes beside the caret. Top-left screen coordinates. Pure functions; any thread.
#include <functional>
#include <string>
#include <vector>

#include "Extensions/ExtensionPackage.h"
#include "Geometry/Geometry.h"

namespace moxel::PhrasebookCardContent {

struct Content {
    std::string name;
    std::string detail;
    std::vector<std::string> terms;  // at most 8
    int more = 0;                    // the phrasebook's words not shown
    bool on = true;
    bool operator==(const Content&) const = default;
};

inline constexpr double width = 360;
inline constexpr double lineWidth = 332;  // the card less 14 points each side
inline constexpr int mostTerms = 8;

// `measure`: a text's width in the 12-point system font.
using Measure = std::function<double(const std::string&)>;

Content content(const ExtensionPackage& package, bool on, const Measure& measure);
// "Using Law", "Stopped using Law".
std::string title(const std::string& name, bool on);
std::string summary(const Content& content);
// "and 12 more".
std::string moreText(int more);
// False for a caret that cannot be placed against (no height at the far left).
bool usable(const Rect& caret);
// 6 points below the caret, or above it when it would leave the visible area; kept 4 points inside.
Rect frame(Size size, const Rect& caret, const Rect& visible);

}  // namespace moxel::PhrasebookCardContent
