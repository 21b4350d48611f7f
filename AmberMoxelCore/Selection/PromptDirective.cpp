/*
 * Prepares what packages contribute to a prompt. WritingField turns several fields into one phrase
 * and one capped term list, while PromptDirective folds many directives into one. Order of input
 * matters throughout: earlier entries win when repeats are dropped or a limit cuts the list.
 */
#include "Selection/PromptDirective.h"

#include <algorithm>
#include <unordered_set>

#include "Platform/Graphemes.h"

namespace moxel {

std::string WritingField::names(const std::vector<WritingField>& fields) {
    std::vector<std::string> names;
    for (const WritingField& field : fields) {
        std::string_view domain = graphemes::trim(field.domain, [](char32_t c) { return c == U' ' || c == U'\t'; });
        if (domain.empty()) continue;
        std::vector<std::string_view> chars = graphemes::split(domain);
        std::string name(domain);
        // The first letter is lowered for ordinary words, recognised by a lower-case second
        // letter, and for single characters. "Law" becomes "law" while "SEO" stays.
        bool lower = chars.size() <= 1 ||
                     (graphemes::isLetter(chars[1]) && graphemes::isLowercaseScalar(graphemes::firstScalar(chars[1])));
        if (lower) name = graphemes::lowercased(chars[0]) + std::string(domain.substr(chars[0].size()));
        // Compared after the change of case, so "Law" and "law" yield one name.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    if (names.empty()) return {};
    if (names.size() == 1) return names[0];
    std::string out;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += names[i];
    }
    return out + " and " + names.back();
}

std::vector<std::string> WritingField::termsOf(const std::vector<WritingField>& fields) {
    std::size_t depth = 0;
    for (const WritingField& field : fields) depth = std::max(depth, field.terms.size());
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    // Takes the first term of each field, then the second of each, so a long field cannot use up
    // the limit alone. Terms a, b, c and x come out as a, x, b, c.
    for (std::size_t position = 0; position < depth; ++position) {
        for (const WritingField& field : fields) {
            if (position >= field.terms.size()) continue;
            const std::string& term = field.terms[position];
            // The spelling met first is the one kept.
            if (!seen.insert(graphemes::lowercased(term)).second) continue;
            out.push_back(term);
            if (out.size() >= termLimit) return out;
        }
    }
    return out;
}

// Fields alone do not count here, although merged still returns a directive that has only fields.
bool PromptDirective::instructs() const { return instruction.has_value() || !vocabulary.empty(); }

std::optional<PromptDirective> PromptDirective::merged(const std::vector<PromptDirective>& directives) {
    PromptDirective result;
    std::string instruction;
    bool anyInstruction = false;
    std::unordered_set<std::string> seen;
    for (const PromptDirective& directive : directives) {
        // Empty instructions are skipped, so they add no stray space and a merged instruction is
        // never empty.
        if (directive.instruction && !directive.instruction->empty()) {
            if (anyInstruction) instruction += " ";
            instruction += *directive.instruction;
            anyInstruction = true;
        }
        for (const std::string& word : directive.vocabulary) {
            // Unlike termsOf, this comparison is case-sensitive.
            if (seen.insert(word).second) result.vocabulary.push_back(word);
        }
        result.fields.insert(result.fields.end(), directive.fields.begin(), directive.fields.end());
    }
    // Trimmed after all directives are joined, so words from the earliest ones survive.
    if (result.vocabulary.size() >= 65) result.vocabulary.resize(64);
    if (anyInstruction) result.instruction = std::move(instruction);
    if (!result.instruction && result.vocabulary.empty() && result.fields.empty()) return std::nullopt;
    return result;
}

}  // namespace moxel
