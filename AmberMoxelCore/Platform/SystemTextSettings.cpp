/*
 * Holds the desktop's writing aids off while a switch is on and puts the user's values back
 * afterwards, once for the typing keys and once for the spelling keys. Each apply works only
 * through the read and write functions it is given and keeps no state, so the caller must store
 * the prior it answers and hand it back on the next call. The toJSON and fromJSON pairs turn that
 * prior into JSON and back, refusing a member of the wrong type.
 */
#include "Platform/SystemTextSettings.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace moxel {

namespace SystemTyping {

namespace {
const std::vector<std::string>& typingKeys() {
    static const std::vector<std::string> keys = {prediction, expansion, replacements};
    return keys;
}
}  // namespace

// Absent settings leave no member, so a prior with only expansion true becomes {"expansion": true}
// and an empty one {}.
nlohmann::json Prior::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    if (prediction) json["prediction"] = *prediction;
    if (expansion) json["expansion"] = *expansion;
    if (replacements) json["replacements"] = *replacements;
    return json;
}

std::optional<Prior> Prior::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    Prior prior;
    // The pairs hold member addresses, so the loop fills `prior` in place. A missing or null
    // member stays empty, while a non-Boolean one rejects the whole object.
    for (auto [name, member] : {std::pair{"prediction", &prior.prediction}, std::pair{"expansion", &prior.expansion},
                                std::pair{"replacements", &prior.replacements}}) {
        auto found = json.find(name);
        if (found == json.end() || found->is_null()) continue;
        if (!found->is_boolean()) return std::nullopt;
        *member = found->get<bool>();
    }
    return prior;
}

std::optional<Prior> apply(bool on, std::optional<Prior> prior, const SystemSettingRead& read,
                           const SystemSettingWrite& write) {
    if (on) {
        // The reads must come before the writes below, or the prior would record the false written
        // here. A prior passed in is kept for the same reason: switching on twice must not replace
        // the user's values.
        if (!prior) prior = Prior{read(prediction), read(expansion), read(replacements)};
        for (const auto& key : typingKeys()) write(key, false);
        return prior;
    }
    if (!prior) return std::nullopt;
    write(prediction, prior->prediction);
    write(expansion, prior->expansion);
    write(replacements, prior->replacements);
    return std::nullopt;
}

}  // namespace SystemTyping

namespace SystemSpelling {

const std::vector<std::string>& keys() {
    static const std::vector<std::string> all = {correction, webCorrection, underlines,
                                                 grammar,    webUnderlines, webGrammar};
    return all;
}

Prior::Prior(std::map<std::string, bool> values, std::vector<std::string> absent)
    : values(std::move(values)), absent(std::move(absent)) {
    // `this->` is needed because the parameter hides the member and has already been moved from.
    std::sort(this->absent.begin(), this->absent.end());
}

nlohmann::json Prior::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json["values"] = nlohmann::json::object();
    for (const auto& [key, value] : values) json["values"][key] = value;
    json["absent"] = absent;
    return json;
}

std::optional<Prior> Prior::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    auto values = json.find("values");
    auto absent = json.find("absent");
    if (values == json.end() || !values->is_object() || absent == json.end() || !absent->is_array()) {
        return std::nullopt;
    }
    Prior prior;
    for (const auto& [key, value] : values->items()) {
        if (!value.is_boolean()) return std::nullopt;
        prior.values[key] = value.get<bool>();
    }
    for (const auto& key : *absent) {
        if (!key.is_string()) return std::nullopt;
        prior.absent.push_back(key.get<std::string>());
    }
    return prior;
}

std::optional<Prior> apply(bool on, std::optional<Prior> prior, const SystemSettingRead& read,
                           const SystemSettingWrite& write) {
    if (on) {
        if (!prior) {
            std::map<std::string, bool> values;
            std::vector<std::string> absent;
            for (const auto& key : keys()) {
                if (auto value = read(key)) {
                    values[key] = *value;
                } else {
                    absent.push_back(key);
                }
            }
            prior = Prior(std::move(values), std::move(absent));
        }
        // Runs even with a given prior, so switching on again sets any key that has since changed
        // back to false.
        for (const auto& key : keys()) write(key, false);
        return prior;
    }
    if (!prior) return std::nullopt;
    for (const auto& key : keys()) {
        auto found = prior->values.find(key);
        // Only `values` decides here: a key missing from it is removed, whether or not `absent`
        // lists it. With values {"NSGrammarCheckingEnabled": true}, that key gets true and the
        // other five are removed.
        write(key, found == prior->values.end() ? std::nullopt : std::optional<bool>(found->second));
    }
    return std::nullopt;
}

}  // namespace SystemSpelling

}  // namespace moxel
