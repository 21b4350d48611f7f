#pragma once
// The writer's own details (name, e-mail, role, address, signature and any detail of their own
// under a key of their choosing) that fill the "me." fields of templates. Kept by the template
// store as Me.json: {"values": {key: text}}. A plain value; any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Fill/CompanyDetails.h"
#include "Templates/Snippet.h"
#include "Templates/StyledText.h"

namespace moxel {

struct MeProfile {
    std::map<std::string, std::string> values;  // as typed, untrimmed

    MeProfile() = default;
    explicit MeProfile(std::map<std::string, std::string> values) : values(std::move(values)) {}
    bool operator==(const MeProfile&) const = default;

    // (key, label) of every "me" field of the schema, in its order.
    static const std::vector<std::pair<std::string, std::string>>& known();
    static const std::set<std::string>& multiline();
    static const std::set<std::string>& styled();
    static constexpr int64_t firstAskedBlank = 900;

    // The detail ready to use (trimmed; plain text for styled details; "first" falls back to the
    // name's first word), or nothing.
    std::optional<std::string> value(const std::string& key) const;
    std::optional<StyledText> styledValue(const std::string& key) const;
    // The signature when it carries bold or a link.
    std::optional<StyledText> styledSignature() const;
    static std::string label(const std::string& key);

    // "me." + key → value, for every detail with text and "first".
    SnippetValues snippetValues() const;
    // With the company's details: theirs under "company.", and their name as "me.company" when
    // the writer has none of their own.
    SnippetValues snippetValues(const std::optional<CompanyDetails>& company) const;
    Snippet::Asking asking(const std::string& text, const SnippetValues& given, const SnippetMoment& moment) const;

    // Never fails: bytes that do not read give an empty profile.
    static MeProfile decode(const std::string& bytes);
    // Whether the bytes are a details record at all (an object whose "values" holds texts).
    static bool decodes(const std::string& bytes);
    // Pretty-printed with keys sorted. Throws only when the JSON writer fails.
    std::string encoded() const;
};

}  // namespace moxel
