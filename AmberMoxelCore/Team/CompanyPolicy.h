#pragma once
// The company policy: what a company's admins allow on the computers they set up (sources of
// suggestions, extensions, templates). It arrives with the company membership; without one the
// open policy is in force. A plain value, readable and writable as JSON; any thread.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace moxel {

struct CompanyPolicy {
    enum class Ollama { any, local, off };

    bool cloudModels = true;
    Ollama ollama = Ollama::any;
    bool communityExtensions = true;
    // When present, the only extensions that may run, by identifier (compared with the
    // extension's identifier lower-cased, entries as written).
    std::optional<std::vector<std::string>> allowedExtensions;
    bool iCloudSync = true;
    bool personalTemplates = true;
    bool libraryTemplates = true;
    bool communityTemplates = true;
    bool copyTeamTemplates = true;
    bool teamWinsClashes = false;

    bool operator==(const CompanyPolicy&) const = default;

    // Everything allowed; the team's templates do not win clashes.
    static CompanyPolicy open() { return {}; }

    static const char* rawValue(Ollama value);
    static std::optional<Ollama> ollamaFrom(const std::string& raw);

    // Every key required but "allowedExtensions" (absent or null: no list); "ollama" one of
    // "any", "local", "off"; other keys ignored. Nothing when any of that fails: no field falls
    // back to a default.
    static std::optional<CompanyPolicy> fromJSON(const nlohmann::json& object);
    // The JSON text: all keys in declaration order, "allowedExtensions" only when present.
    std::string encoded() const;

    // Which sources of suggestions the policy allows. Built-in models and the system model are
    // always allowed.
    bool allowsCloud() const { return cloudModels; }
    bool allowsOllama(bool cloudModel) const {
        if (ollama == Ollama::off) return false;
        if (cloudModel) return ollama == Ollama::any && cloudModels;
        return true;
    }
    // Whether an extension with this identifier may load under the allow-list.
    bool allowsExtension(const std::string& identifier) const;
    // Copying a team template into the user's own templates.
    bool allowsTeamCopy() const { return personalTemplates && copyTeamTemplates; }
};

// The company this computer belongs to: the team identifier that signed tokens must carry
// ("lid"), the organisation's name and the policy it carries.
struct CompanyMembership {
    std::string lid;
    std::optional<std::string> org;
    std::optional<CompanyPolicy> policy;
    bool operator==(const CompanyMembership&) const = default;

    // The policy in force for an optional membership.
    static CompanyPolicy inForce(const std::optional<CompanyMembership>& membership) {
        return membership && membership->policy ? *membership->policy : CompanyPolicy::open();
    }
};

}  // namespace moxel
