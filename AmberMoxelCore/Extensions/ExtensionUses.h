#pragma once
// The library's uses file ("LibraryUses.json"): worked examples of each library package, a
// paragraph about it and what it does on the network. Plain values; `parts` may be read from
// any thread (one shared, locked cache).
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace moxel {

struct ExtensionNetworkUse {
    std::string asks;   // words that follow "<name> asks "
    std::string sends;  // words that follow ", sending "
    std::optional<std::string> note;

    bool operator==(const ExtensionNetworkUse&) const = default;

    // "<name> asks <asks>, sending <sends>." and the note after a space.
    std::string sentence(std::string_view name) const;
    // Whether `asks` names every host (without its first label when it has three or more).
    bool names(const std::set<std::string>& hosts) const;
};

struct ExtensionUse {
    // The example's text split at its first bracketed command.
    struct Parts {
        std::string before;
        std::string typed;
        std::string result;
        std::string after;
        bool operator==(const Parts&) const = default;
    };

    std::string place;  // JSON "where"
    std::string title;
    std::string text;   // before [[typed => result]] after
    std::optional<std::string> choose;
    std::optional<bool> mark;
    std::optional<bool> fix;
    std::optional<std::string> menubar;

    bool operator==(const ExtensionUse&) const = default;

    // Typed into text: no `choose`, and neither `mark` nor `fix` true.
    bool isTyped() const;
    std::optional<Parts> parts() const;
    // The parts of any example text, through the shared cache.
    static std::optional<Parts> partsOf(const std::string& text);
};

struct ExtensionUses {
    std::vector<ExtensionUse> uses;
    std::optional<std::string> about;
    std::optional<ExtensionNetworkUse> network;
    std::optional<bool> steady;
    std::optional<std::string> now;
    std::optional<std::string> zone;

    bool operator==(const ExtensionUses&) const = default;

    // Package id → its uses; throws PackageDecodingError when the bytes are not a valid uses file.
    static std::map<std::string, ExtensionUses> decode(std::string_view bytes);
    nlohmann::ordered_json toJSON() const;
};

}  // namespace moxel
