// Asking: every field that has no value, must be checked first or offers choices becomes a
// numbered blank from 900 (or after the text's highest blank) with the reason it is asked.
#include <algorithm>

#include "Templates/MomentSource.h"
#include "Templates/Snippet.h"
#include "Templates/TemplateFields.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

// The reason a field is asked and its blank's text after the number, or nothing.
std::optional<std::pair<Snippet::Asked::Reason, std::string>> blank(const Snippet::Field& field,
                                                                     const SnippetValues& values,
                                                                     const SnippetMoment& moment) {
    auto value = field.value(values, moment);
    if (field.choices) {
        std::vector<std::string> entries;
        if (value) entries.push_back(*value);
        entries.insert(entries.end(), field.choices->begin(), field.choices->end());
        std::vector<std::string> kept;
        for (const auto& e : entries) {
            if (e.empty() || std::find(kept.begin(), kept.end(), e) != kept.end()) continue;
            kept.push_back(e);
        }
        if (kept.empty()) return std::nullopt;
        std::string text = "|";
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (i) text += ',';
            text += templatetext::escaped(kept[i], "\\,|");
        }
        return std::make_pair(Snippet::Asked::Reason::choices, text + "|");
    }
    if (field.checks()) {
        std::optional<std::string> shown = value ? value : field.fallback;
        if (shown) {
            if (shown->empty()) return std::nullopt;
            return std::make_pair(Snippet::Asked::Reason::check, ":" + templatetext::escaped(*shown, "\\}$"));
        }
    }
    if (value || field.fallback) return std::nullopt;
    auto schema = TemplateFields::list().field(field.name);
    if (schema && (schema->empty == TemplateField::Empty::askOnce || schema->empty == TemplateField::Empty::ask))
        return std::make_pair(Snippet::Asked::Reason::missing, ":" + templatetext::escaped(schema->label, "\\}$"));
    return std::nullopt;
}

}  // namespace

std::map<int64_t, std::string> Snippet::Asking::asks() const {
    std::map<int64_t, std::string> out;
    for (const auto& [number, asked] : blanks) {
        if (asked.reason == Asked::Reason::missing && asked.field.name.rfind("me.", 0) == 0)
            out[number] = asked.field.name.substr(3);
    }
    return out;
}

Snippet::Asking Snippet::asking(const std::string& text, const SnippetValues& values, const Moment& moment) {
    auto chars = templatetext::characters(text);
    Notes notes;
    auto elements = scan(chars, notes);
    std::vector<const Element*> fields;
    collectFields(elements, fields);

    Asking result;
    if (fields.empty()) {
        result.source = text;
        return result;
    }
    int64_t highest = 0;
    for (const auto& hole : parse(text, {}, MomentSource::now()).holes) highest = std::max(highest, hole.id);
    int64_t next = std::max<int64_t>(900, highest + 1);

    std::map<std::string, int64_t> numbers;
    std::vector<std::pair<Range, std::string>> replacements;
    for (const Element* e : fields) {
        auto asked = blank(e->field, values, moment);
        if (!asked) continue;
        std::string written = e->field.source();
        int64_t number;
        if (auto found = numbers.find(written); found != numbers.end()) {
            number = found->second;
        } else {
            number = next++;
            numbers.emplace(written, number);
            result.blanks.emplace(number, Asked{e->field, asked->first});
        }
        replacements.emplace_back(e->range, "${" + std::to_string(number) + asked->second + "}");
    }
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const auto& a, const auto& b) { return a.first.lower > b.first.lower; });
    std::vector<std::string> out(chars.begin(), chars.end());
    for (const auto& [range, replacement] : replacements) {
        auto pieces = templatetext::characters(replacement);
        out.erase(out.begin() + range.lower, out.begin() + range.upper);
        out.insert(out.begin() + range.lower, pieces.begin(), pieces.end());
    }
    for (const auto& c : out) result.source += c;
    return result;
}

}  // namespace moxel
