#pragma once
// What enabled extensions and phrasebooks add to every inline-suggestion prompt: style guidance,
// preferred vocabulary and the fields of work the writer writes in.
#include <optional>
#include <string>
#include <vector>

namespace moxel {

// One field of work: a phrasebook's domain with its terms.
struct WritingField {
    std::string domain;
    std::vector<std::string> terms;

    static constexpr std::size_t termLimit = 60;

    bool operator==(const WritingField&) const = default;

    // The domains as one phrase for a sentence: "law, medicine and SEO"; empty for no fields.
    static std::string names(const std::vector<WritingField>& fields);
    // The terms taken in turns across the fields, repeats (ignoring case) left out, at most 60.
    // (Named apart from the member `terms`.)
    static std::vector<std::string> termsOf(const std::vector<WritingField>& fields);
};

struct PromptDirective {
    std::optional<std::string> instruction;
    std::vector<std::string> vocabulary;
    std::vector<WritingField> fields;

    bool operator==(const PromptDirective&) const = default;

    // True when an instruction is present (even an empty one) or the vocabulary is not empty.
    bool instructs() const;
    // The directives of all enabled packages joined into one, or nothing when they say nothing.
    static std::optional<PromptDirective> merged(const std::vector<PromptDirective>& directives);
};

}  // namespace moxel
