#pragma once
// What an extension adds and does, in plain sentences for its page: one line per slash command,
// its own commands, its compose feature, its selection actions, its typed expansions, its
// writing check, what it adds to suggestion requests, the model it downloads, its network use
// and its options; and the closing sentence on what an extension can and cannot do. Slash
// names come from the package's defaults, never from the user's values. Pure functions.
#include <optional>
#include <string>
#include <vector>

#include "Extensions/ExtensionPackage.h"
#include "Extensions/ExtensionUses.h"

namespace moxel {

struct PackageDetails {
    PackageDetails() = delete;

    struct Line {
        std::string symbol;
        std::string names;  // slash names, drawn in copper before the text; may be empty
        std::string text;
        std::optional<std::string> quote;
        bool operator==(const Line&) const = default;
    };
    // What the lines read of the application and the store.
    struct Inputs {
        std::string key;     // the word-accept key's label
        std::string chord;   // the selection menu's shortcut as shown
        std::string prefix;  // the text typed before a template trigger
        bool builtIn = false;
        std::optional<ExtensionNetworkUse> ownUse;
    };

    static std::vector<Line> lines(const ExtensionPackage& package, const Inputs& inputs);
    static std::string closing(const ExtensionPackage& package, const std::optional<ExtensionNetworkUse>& ownUse);
    // The about section's notes for an installed extension.
    static std::vector<std::string> notes(const ExtensionPackage& package, bool builtIn, bool disabled, bool granted);
};

}  // namespace moxel
