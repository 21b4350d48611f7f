// Default of Platform::spelling(): hunspell with the system's dictionaries, absent without any.
#include "Linux/HunspellSpellChecking.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<SpellChecking> spelling() {
    auto checker = std::make_shared<HunspellSpellChecking>();
    if (checker->language().empty()) {
        Log::info("SPELLING", "No hunspell dictionary is installed; spell checking is off.");
        return nullptr;
    }
    return checker;
}

}  // namespace moxel::platform_defaults
