// Default of Platform::spelling(): hunspell with the system's dictionaries, absent without any;
// grammar from link-grammar's English dictionary.
#include "Linux/HunspellSpellChecking.h"
#include "Linux/LinkGrammarChecking.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<SpellChecking> spelling() {
    HunspellSpellChecking::Options options;
    options.grammar = std::make_shared<LinkGrammarChecking>();
    auto checker = std::make_shared<HunspellSpellChecking>(std::move(options));
    if (checker->language().empty()) {
        Log::info("SPELLING", "No hunspell dictionary is installed; spell checking is off.");
        return nullptr;
    }
    return checker;
}

}  // namespace moxel::platform_defaults
