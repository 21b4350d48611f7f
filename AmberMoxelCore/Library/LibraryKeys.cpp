/*
 * Reads an information dictionary into optional texts, and turns those texts into public keys and
 * a base address when asked. Reading a file ends in the same conversion as reading a dictionary,
 * so both fall back to the same defaults. Key and address texts are stored as they stand; one that
 * does not hold up shows only when its accessor leaves it out or returns nothing.
 */
#include "Library/LibraryKeys.h"

#include "Platform/JSONText.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace moxel {

namespace {

std::optional<std::string> text(const nlohmann::json& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

AppConfiguration AppConfiguration::fromInfo(const nlohmann::json& info) {
    AppConfiguration configuration;
    if (!info.is_object()) return configuration;
    configuration.teamServiceAddress = text(info, teamServiceName);
    configuration.shelfLibraryPublicKey = text(info, libraryKeyName);
    configuration.shelfCommunityPublicKey = text(info, communityKeyName);
    // A version given as the number 2 is not text, so it also becomes "1".
    configuration.version = text(info, versionName).value_or("1");
    configuration.teamPublicKey = text(info, teamKeyName);
    configuration.libraryAddress = text(info, libraryAddressName);
    configuration.libraryAuthority = text(info, libraryAuthorityName);
    return configuration;
}

AppConfiguration AppConfiguration::readInfo(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fromInfo(nlohmann::json::object());
    std::stringstream content;
    content << in.rdbuf();
    nlohmann::json info = JSONText::parseOrDiscarded(content.str());
    return fromInfo(info.is_discarded() ? nlohmann::json::object() : info);
}

std::map<ExtensionRegistry::Source, P256PublicKey> AppConfiguration::shelfKeys() const {
    std::map<ExtensionRegistry::Source, P256PublicKey> keys;
    if (shelfLibraryPublicKey) {
        if (auto key = SignedToken::publicKey(*shelfLibraryPublicKey)) keys.emplace(ExtensionRegistry::Source::library, *key);
    }
    if (shelfCommunityPublicKey) {
        if (auto key = SignedToken::publicKey(*shelfCommunityPublicKey)) {
            keys.emplace(ExtensionRegistry::Source::community, *key);
        }
    }
    return keys;
}

std::optional<P256PublicKey> AppConfiguration::teamKey() const {
    if (!teamPublicKey) return std::nullopt;
    return SignedToken::publicKey(*teamPublicKey);
}

std::optional<std::string> AppConfiguration::libraryBase() const {
    if (!libraryAddress) return std::nullopt;
    const std::string scheme = "https://";
    std::string base = *libraryAddress;
    if (base.compare(0, scheme.size(), scheme) != 0 || base.size() <= scheme.size()) return std::nullopt;
    // A query or fragment mark would take in whatever path is later put after the base.
    if (base.find_first_of(" \t\r\n?#") != std::string::npos) return std::nullopt;
    if (base.back() != '/') base += '/';
    return base;
}

}  // namespace moxel
