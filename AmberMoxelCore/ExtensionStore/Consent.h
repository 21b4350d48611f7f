#pragma once
// The questions put to the user before a package uses the network or before extensions made by
// other people are allowed, and the texts of the switch that allows those extensions.
#include <optional>
#include <string>

#include "Extensions/ExtensionPackage.h"
#include "Extensions/ExtensionUses.h"

namespace moxel {

struct Consent {
    struct Kind {
        enum class Which { network, otherPeople };
        Which which = Which::otherPeople;
        std::string id;  // the package a network question is about
        static Kind network(std::string id) { return {Which::network, std::move(id)}; }
        static Kind otherPeople() { return {Which::otherPeople, {}}; }
        bool operator==(const Kind&) const = default;
    };

    Kind kind;
    std::string title;
    std::string detail;
    std::string allow;
    std::string refuse;
    bool operator==(const Consent&) const = default;

    // The network question about `package`, in the library's words when `use` is given.
    static Consent network(const ExtensionPackage& package, const std::optional<ExtensionNetworkUse>& use,
                           const std::string& deviceWord);
    // The question about extensions made by other people.
    static Consent otherPeople();
};

class ExtensionStore;

namespace OthersPermission {

inline constexpr const char* title = "Extensions from other people";
inline constexpr const char* askTitle = "Allow extensions from other people";
inline constexpr const char* askMessage =
    "They run inside Amber Moxel, with no access to your files or keys. One that needs the network asks first.";
inline constexpr const char* allowedLine = "Extensions from other people are allowed";
inline constexpr const char* turnedOff = "Your company has turned off extensions from other people.";
inline constexpr const char* toTeach =
    "Other people made it. To teach it, allow extensions from other people at the head of the community’s shelf, "
    "or in Settings › Security & Privacy.";

enum class Gate { ask, allowed, turnedOff };

Gate gate(const ExtensionStore& store);
std::string detail(bool allowed, bool turnedOff);

}  // namespace OthersPermission

}  // namespace moxel
