#pragma once
// One capability word of an extension (its package's or its library entry's) as the chip the
// user sees: a symbol name and a short label in the user's own terms, with the template prefix,
// the word-accept key and the selection shortcut written in. Pure; the app model's overload reads
// those three afresh on every call (main thread).
#include <string>
#include <utility>
#include <vector>

#include "Extensions/ExtensionPackage.h"

namespace moxel {

class AppModel;

struct CapabilityLabel {
    CapabilityLabel() = delete;

    struct Keys {
        std::string templatePrefix;
        std::string accept;    // the word-accept key's label
        std::string shortcut;  // the selection shortcut as shown
    };
    // (symbol, label).
    static std::pair<std::string, std::string> describe(const std::string& capability, const Keys& keys);
    static std::pair<std::string, std::string> describe(const std::string& capability, const AppModel& model);

    // The chips of an installed package, one per capability in order: its commands by their
    // slash names under its option values, its compose name with the accept key, and "Fixes typos
    // as you type" for a checker that ships with the program; anything else as `describe`.
    static std::vector<std::pair<std::string, std::string>> installed(const ExtensionPackage& package,
                                                                      const ExtensionPackage::Values& values,
                                                                      bool builtIn, const Keys& keys);
    static std::vector<std::pair<std::string, std::string>> installed(const ExtensionPackage& package,
                                                                      const AppModel& model);
};

}  // namespace moxel
