#pragma once
// The application's build configuration as the core needs it: the public keys the library's
// feeds are verified with, and the application's short version. On Linux the values come from
// the application's information file (a JSON object with the same keys a bundle would carry);
// a build that supplies no key for a source cannot open that source's feeds.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Library/ExtensionRegistry.h"
#include "Security/SignedToken.h"

namespace moxel {

struct AppConfiguration {
    static constexpr const char* libraryKeyName = "AMShelfLibraryPublicKey";
    static constexpr const char* communityKeyName = "AMShelfCommunityPublicKey";
    static constexpr const char* versionName = "CFBundleShortVersionString";
    static constexpr const char* teamServiceName = "AMTeamServiceAddress";
    // The key that checks the company's signed tokens: shipped with the program, never fetched.
    static constexpr const char* teamKeyName = "AMTeamPublicKey";
    // A library of the build's own (a company's mirror, a test's stand-in): its https base
    // address, and the PEM authorities trusted for it in place of the system's.
    static constexpr const char* libraryAddressName = "AMLibraryAddress";
    static constexpr const char* libraryAuthorityName = "AMLibraryAuthority";

    std::optional<std::string> teamServiceAddress;
    // P-256 public keys in SubjectPublicKeyInfo form, PEM or base64 DER.
    std::optional<std::string> shelfLibraryPublicKey;
    std::optional<std::string> shelfCommunityPublicKey;
    std::string version = "1";
    std::optional<std::string> teamPublicKey;
    std::optional<std::string> libraryAddress;
    std::optional<std::string> libraryAuthority;

    bool operator==(const AppConfiguration&) const = default;

    // From an information dictionary: a value that is not text counts as absent; anything but
    // an object counts as an empty dictionary.
    static AppConfiguration fromInfo(const nlohmann::json& info);
    // From an information file; a missing or unreadable file counts as an empty dictionary.
    static AppConfiguration readInfo(const std::filesystem::path& file);

    // The keys that read, by library source; unreadable or absent texts are left out.
    std::map<ExtensionRegistry::Source, P256PublicKey> shelfKeys() const;
    // The library's base address when the build names one over https ("https://host/…/"
    // with its closing slash); anything else leaves the shipped address.
    std::optional<std::string> libraryBase() const;
    // The team key when it reads.
    std::optional<P256PublicKey> teamKey() const;
};

}  // namespace moxel
