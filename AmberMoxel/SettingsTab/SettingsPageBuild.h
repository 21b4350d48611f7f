#pragma once
// The Settings tab's page as numbers: how many cards exist on the first frame, how a request for
// a section moves the page, which section is in view from the tops the cards report, and the
// padding under the last card. Pure functions of their arguments; any thread.
#include <map>
#include <optional>
#include <vector>

#include "AppState/Destination.h"

namespace moxel::SettingsPageBuild {

// Pacing of the progressive build: the wait before the first added card and between cards.
struct Timing {
    double settle = 0.3;
    double pause = 0.008;
    bool operator==(const Timing&) const = default;
};

// A card's top within this distance of the column's top puts its section in view.
inline constexpr double inViewThreshold = 40;
inline constexpr double leastBottomPadding = 44;

// Cards built on the first frame: up to the shown section, and at least two.
int initialBuilt(const std::vector<SettingsSection>& sections, SettingsSection shown);

// What going to `section` does. `none`: the section is not on the page; `buildThenScroll`: its
// card does not exist yet, so the page builds up to it (`built` is the new count) and scrolls
// once the card reports its top; `scroll`: scroll now.
struct Move {
    enum class Kind { none, buildThenScroll, scroll };
    Kind kind = Kind::none;
    int built = 0;
    bool operator==(const Move&) const = default;
};
Move goTo(const std::vector<SettingsSection>& sections, SettingsSection section, int built, bool prewarming);

// The section in view: the last card whose top is within the threshold of the column's top;
// cards with no reported top are skipped; the first section when none qualifies; none without
// sections.
std::optional<SettingsSection> current(const std::vector<SettingsSection>& sections,
                                       const std::map<SettingsSection, double>& tops);

// Lets the last card scroll up to the top of the column.
double bottomPadding(double viewport, double lastHeight);

// Cards shown: every section while prewarming, else the built count within the sections.
int shownCards(int sectionCount, int built, bool prewarming);

}  // namespace moxel::SettingsPageBuild
