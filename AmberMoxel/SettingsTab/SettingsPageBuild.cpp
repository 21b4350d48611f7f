/*
 * Works out, from the list of sections and a count of cards, what the page should do while its
 * cards are added bit by bit. Nothing is kept between calls: the caller holds the built count and
 * passes it back. A section missing from the list has position -1, which each caller handles
 * itself.
 */
#include "SettingsTab/SettingsPageBuild.h"

#include <algorithm>

namespace moxel::SettingsPageBuild {

namespace {

int position(const std::vector<SettingsSection>& sections, SettingsSection section) {
    auto found = std::find(sections.begin(), sections.end(), section);
    return found == sections.end() ? -1 : int(found - sections.begin());
}

}  // namespace

int initialBuilt(const std::vector<SettingsSection>& sections, SettingsSection shown) {
    return std::max(std::max(position(sections, shown), 0) + 1, 2);
}

// While prewarming, shownCards gives every card, so a scroll is enough. Otherwise a section at
// index 5 with 2 cards built asks for 6.
Move goTo(const std::vector<SettingsSection>& sections, SettingsSection section, int built, bool prewarming) {
    const int at = position(sections, section);
    if (at < 0) return {};
    if (!prewarming && at >= built) return {Move::Kind::buildThenScroll, at + 1};
    return {Move::Kind::scroll, built};
}

std::optional<SettingsSection> current(const std::vector<SettingsSection>& sections,
                                       const std::map<SettingsSection, double>& tops) {
    if (sections.empty()) return std::nullopt;
    // Going from the back, the first hit is the lowest card in view: tops of -300, 35 and 60 give
    // the second.
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
        auto top = tops.find(*it);
        if (top != tops.end() && top->second <= inViewThreshold) return *it;
    }
    return sections.front();
}

double bottomPadding(double viewport, double lastHeight) { return std::max(viewport - lastHeight, leastBottomPadding); }

int shownCards(int sectionCount, int built, bool prewarming) {
    return prewarming ? sectionCount : std::min(sectionCount, std::max(built, 0));
}

}  // namespace moxel::SettingsPageBuild
