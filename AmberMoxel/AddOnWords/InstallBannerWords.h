#pragma once
// The headline of the install banner that the Add-ons pages and the template library show for an
// add-on just learned or updated. Pure.
#include <optional>
#include <string>

namespace moxel::InstallBannerWords {

// "Moxel knows Dates now", "Moxel knows 3 templates from Dates now", "Moxel learned what’s new in
// Dates"; a phrasebook's (`phrasebook`): "Using Dates" or "Dates updated".
std::string title(const std::string& name, bool updated, std::optional<int> picked, bool phrasebook);

}  // namespace moxel::InstallBannerWords
