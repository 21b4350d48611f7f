/*
 * Parses a company policy from JSON, builds its JSON text and answers whether an extension is on
 * its list. Parsing is all or nothing: the first missing or mistyped required key ends it with no
 * policy, so a caller does not get one partly filled with defaults.
 */
#include "Team/CompanyPolicy.h"

#include "Platform/JSONText.h"

#include <nlohmann/json.hpp>

namespace moxel {

namespace {

std::optional<bool> flag(const nlohmann::json& object, const char* key) {
    // A missing key and a value of another type give the same empty result; the number 1 and the
    // text "true" are refused too.
    auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

}  // namespace

const char* CompanyPolicy::rawValue(Ollama value) {
    switch (value) {
    case Ollama::any: return "any";
    case Ollama::local: return "local";
    case Ollama::off: return "off";
    }
    // Reached only when the enum holds a value outside its three names.
    return "any";
}

std::optional<CompanyPolicy::Ollama> CompanyPolicy::ollamaFrom(const std::string& raw) {
    // The match is exact, case included: "Local" gives nothing, and fromJSON then refuses the
    // whole policy. A new mode needs its word both here and in rawValue, or its encoded form would
    // not read back.
    if (raw == "any") return Ollama::any;
    if (raw == "local") return Ollama::local;
    if (raw == "off") return Ollama::off;
    return std::nullopt;
}

std::optional<CompanyPolicy> CompanyPolicy::fromJSON(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    CompanyPolicy policy;
    struct Flag {
        const char* key;
        bool CompanyPolicy::*field;
    };
    // Each row ties a required key to the field it fills. A new Boolean field needs a row here and
    // a line in encoded; without the row it would keep its default whatever the JSON says.
    static const Flag flags[] = {
        {"cloudModels", &CompanyPolicy::cloudModels},
        {"communityExtensions", &CompanyPolicy::communityExtensions},
        {"iCloudSync", &CompanyPolicy::iCloudSync},
        {"personalTemplates", &CompanyPolicy::personalTemplates},
        {"libraryTemplates", &CompanyPolicy::libraryTemplates},
        {"communityTemplates", &CompanyPolicy::communityTemplates},
        {"copyTeamTemplates", &CompanyPolicy::copyTeamTemplates},
        {"teamWinsClashes", &CompanyPolicy::teamWinsClashes},
    };
    for (const Flag& f : flags) {
        auto value = flag(object, f.key);
        if (!value) return std::nullopt;
        policy.*f.field = *value;
    }
    auto ollama = object.find("ollama");
    if (ollama == object.end() || !ollama->is_string()) return std::nullopt;
    auto mode = ollamaFrom(ollama->get<std::string>());
    if (!mode) return std::nullopt;
    policy.ollama = *mode;
    auto list = object.find("allowedExtensions");
    // Absent or null leaves the list unset, which allowsExtension takes as no restriction. An
    // empty array sets an empty list instead, and then no extension passes.
    if (list != object.end() && !list->is_null()) {
        if (!list->is_array()) return std::nullopt;
        std::vector<std::string> ids;
        for (const auto& entry : *list) {
            if (!entry.is_string()) return std::nullopt;
            ids.push_back(entry.get<std::string>());
        }
        policy.allowedExtensions = std::move(ids);
    }
    return policy;
}

std::string CompanyPolicy::encoded() const {
    // ordered_json keeps keys as inserted, where the plain json type sorts them by name, so the
    // order of these lines sets the order of the keys.
    nlohmann::ordered_json out;
    out["cloudModels"] = cloudModels;
    out["ollama"] = rawValue(ollama);
    out["communityExtensions"] = communityExtensions;
    // An empty list is still written, as an empty array, which keeps it distinct from no list when
    // read back.
    if (allowedExtensions) out["allowedExtensions"] = *allowedExtensions;
    out["iCloudSync"] = iCloudSync;
    out["personalTemplates"] = personalTemplates;
    out["libraryTemplates"] = libraryTemplates;
    out["communityTemplates"] = communityTemplates;
    out["copyTeamTemplates"] = copyTeamTemplates;
    out["teamWinsClashes"] = teamWinsClashes;
    return JSONText::print(out);
}

bool CompanyPolicy::allowsExtension(const std::string& identifier) const {
    if (!allowedExtensions) return true;
    // Works on a copy and changes ASCII letters only, so the locale has no effect:
    // "Com.Example.Notes" becomes "com.example.notes" and matches an entry written that way.
    std::string lowered = identifier;
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& entry : *allowedExtensions) {
        if (entry == lowered) return true;
    }
    return false;
}

}  // namespace moxel
