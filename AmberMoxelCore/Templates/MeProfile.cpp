/*
 * Turns the writer's stored details into the values that fill templates, and reads and writes them
 * as JSON. Stored texts stay as typed; value() does the trimming, the flattening of styled text
 * and the fallback for "first", and snippetValues() passes every detail through it. Company
 * details and values given by the caller are laid over that result. The key tables come from the
 * field schema and are built once.
 */
#include "Templates/MeProfile.h"

#include <nlohmann/json.hpp>

#include "Platform/JSONText.h"
#include "Templates/TemplateFields.h"
#include "Text/TemplateText.h"

namespace moxel {

const std::vector<std::pair<std::string, std::string>>& MeProfile::known() {
    static const std::vector<std::pair<std::string, std::string>> table = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& f : TemplateFields::list().fields) {
            // Dropping three characters removes the "me." prefix, so "me.first" is kept under
            // "first", the form of key that `values` uses.
            if (f.group == "me") out.emplace_back(f.name.substr(3), f.label);
        }
        return out;
    }();
    return table;
}

const std::set<std::string>& MeProfile::multiline() {
    static const std::set<std::string> keys = [] {
        std::set<std::string> out;
        for (const auto& f : TemplateFields::list().fields) {
            if (f.group == "me" && f.kind == TemplateField::Kind::multiline) out.insert(f.name.substr(3));
        }
        return out;
    }();
    return keys;
}

const std::set<std::string>& MeProfile::styled() {
    static const std::set<std::string> keys = {"signature"};
    return keys;
}

std::optional<StyledText> MeProfile::styledValue(const std::string& key) const {
    if (!styled().count(key)) return std::nullopt;
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    // Emptiness is judged after the Markdown is read and trimmed, so a signature of white space
    // alone counts as not set.
    StyledText text = StyledText::fromMarkdown(it->second).trimmed();
    if (text.runs.empty()) return std::nullopt;
    return text;
}

std::optional<StyledText> MeProfile::styledSignature() const {
    auto text = styledValue("signature");
    // An unstyled signature gives nothing here, though value("signature") still returns its text.
    if (!text || !text->isStyled()) return std::nullopt;
    return text;
}

std::optional<std::string> MeProfile::value(const std::string& key) const {
    if (styled().count(key)) {
        auto text = styledValue(key);
        if (!text) return std::nullopt;
        std::string plain = text->plain();
        if (plain.empty()) return std::nullopt;
        return plain;
    }
    // A typed detail wins. When it is missing or blank, control falls through, so a blank "first"
    // is still taken from the name.
    if (auto it = values.find(key); it != values.end()) {
        std::string trimmed = templatetext::trimWhiteSpaceAndLineBreaks(it->second);
        if (!trimmed.empty()) return trimmed;
    }
    if (key == "first") {
        // The recursion ends after one step, as "name" has no fallback of its own. "Ann Marie
        // Bell" gives "Ann"; only a space ends the word.
        auto name = value("name");
        if (!name) return std::nullopt;
        std::size_t start = name->find_first_not_of(' ');
        if (start == std::string::npos) return std::nullopt;
        std::size_t end = name->find(' ', start);
        return name->substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return std::nullopt;
}

std::string MeProfile::label(const std::string& key) {
    for (const auto& [k, l] : known()) {
        if (k == key) return l;
    }
    // A key outside the schema is worded from itself: "home-town" becomes "Your home town".
    std::string words = key;
    for (char& c : words) {
        if (c == '-') c = ' ';
    }
    return "Your " + words;
}

SnippetValues MeProfile::snippetValues() const {
    SnippetValues out;
    std::set<std::string> keys;
    for (const auto& [key, text] : values) keys.insert(key);
    // "first" is asked for even when it is not stored, since value() may derive it from the name.
    // The set keeps it from being handled twice.
    keys.insert("first");
    for (const auto& key : keys) {
        if (auto v = value(key)) out["me." + key] = *v;
    }
    return out;
}

SnippetValues MeProfile::snippetValues(const std::optional<CompanyDetails>& company) const {
    SnippetValues out = snippetValues();
    if (!company) return out;
    for (const auto& [key, text] : company->snippetValues()) out[key] = text;
    // Runs after the company's values are copied, so a "me.company" already present is kept.
    if (!out.count("me.company")) {
        if (auto name = company->value("name")) out["me.company"] = *name;
    }
    return out;
}

Snippet::Asking MeProfile::asking(const std::string& text, const SnippetValues& given,
                                  const SnippetMoment& moment) const {
    SnippetValues merged = snippetValues();
    // Given values replace the writer's own under the same key. Company details are not added
    // here, so they count only when they are in `given`.
    for (const auto& [key, value] : given) merged[key] = value;
    return Snippet::asking(text, merged, moment);
}

MeProfile MeProfile::decode(const std::string& bytes) {
    try {
        auto root = JSONText::parse(bytes);
        if (!root.is_object()) return {};
        auto it = root.find("values");
        if (it == root.end() || !it->is_object()) return {};
        MeProfile profile;
        for (const auto& [key, value] : it->items()) {
            // One value that is not a string discards the whole record, including the entries
            // already read.
            if (!value.is_string()) return {};
            profile.values[key] = value.get<std::string>();
        }
        return profile;
    } catch (const std::exception&) {
        return {};
    }
}

// Repeats the conditions of decode(), whose empty result cannot tell an empty record from an
// unreadable one. The two must change together.
bool MeProfile::decodes(const std::string& bytes) {
    try {
        auto root = JSONText::parse(bytes);
        auto it = root.is_object() ? root.find("values") : root.end();
        if (it == root.end() || !it->is_object()) return false;
        for (const auto& [key, value] : it->items()) {
            if (!value.is_string()) return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string MeProfile::encoded() const {
    // Starts with an empty "values" object, so that a profile without details still passes
    // decodes().
    nlohmann::json root = {{"values", nlohmann::json::object()}};
    for (const auto& [key, value] : values) root["values"][key] = value;
    return JSONText::print(root, 2);
}

}  // namespace moxel
