#include "AddOnWords/InstallBannerWords.h"

namespace moxel::InstallBannerWords {

std::string title(const std::string& name, bool updated, std::optional<int> picked, bool phrasebook) {
    if (phrasebook) return updated ? name + " updated" : "Using " + name;
    if (picked)
        return "Moxel knows " + std::to_string(*picked) + " template" + (*picked == 1 ? "" : "s") + " from " + name + " now";
    if (updated) return "Moxel learned what’s new in " + name;
    return "Moxel knows " + name + " now";
}

}  // namespace moxel::InstallBannerWords
