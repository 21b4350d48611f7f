/*
 * Reads and rewrites a field's flat list of option words by sorting each word into a class: form,
 * letters, look or pattern, "check", or, for dates and times, whatever is left over. Each reader
 * walks the list backwards, so the last word of its class wins. Each setter first filters out the
 * whole class through kept and then inserts at most one new word, so repeated settings never pile
 * up and words of other classes keep their order.
 */
#include "TemplateEditing/FieldOptions.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace moxel::FieldOptions {

namespace {

std::string lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool isLook(const std::string& word) {
    const auto& looks = TemplateField::dateLooks();
    return std::find(looks.begin(), looks.end(), lower(word)) != looks.end();
}

// Only the opening quote is tested, so a pattern is recognised whatever follows it.
bool isPattern(const std::string& word) { return !word.empty() && word.front() == '"'; }

bool isCheck(const std::string& word) { return lower(word) == "check"; }

bool isLetters(const std::string& word) {
    auto l = lower(word);
    return l == "upper" || l == "lower";
}

template <typename Keep>
Options kept(const Options& options, Keep keep) {
    Options out;
    std::copy_if(options.begin(), options.end(), std::back_inserter(out), keep);
    return out;
}

std::string trimmed(const std::string& text) {
    auto from = text.find_first_not_of(" \t");
    if (from == std::string::npos) return {};
    // The first search has already found a character to keep, so the last search can't fail here.
    return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

}  // namespace

std::vector<TemplateFields::Option> forms(const TemplateField& field) {
    // Without forms, form finds nothing for a date or time and settingForm removes only "full".
    if (field.kind == TemplateField::Kind::date || field.kind == TemplateField::Kind::time) return {};
    const auto* kind = TemplateFields::list().kind(field.kind);
    if (!kind) return {};
    std::vector<TemplateFields::Option> out;
    for (const auto& option : kind->options)
        if (option.option != "full" && option.option != "upper" && option.option != "lower") out.push_back(option);
    return out;
}

std::optional<std::string> form(const Options& options, const TemplateField& field) {
    std::set<std::string> words;
    for (const auto& option : forms(field)) words.insert(option.option);
    for (auto word = options.rbegin(); word != options.rend(); ++word)
        if (words.count(lower(*word))) return lower(*word);
    return std::nullopt;
}

Options settingForm(const std::optional<std::string>& form, const Options& options, const TemplateField& field) {
    // "full" is added by hand because forms leaves it out; otherwise an old "full" would stay in
    // the list beside the new form.
    std::set<std::string> words{"full"};
    for (const auto& option : forms(field)) words.insert(option.option);
    auto out = kept(options, [&](const std::string& w) { return !words.count(lower(w)); });
    if (form) out.insert(out.begin(), *form);
    return out;
}

Options settingLetters(const std::optional<std::string>& letters, const Options& options) {
    auto out = kept(options, [](const std::string& w) { return !isLetters(w); });
    if (letters) out.push_back(*letters);
    return out;
}

std::optional<std::string> look(const Options& options) {
    for (auto word = options.rbegin(); word != options.rend(); ++word)
        if (isLook(*word) || isPattern(*word)) return *word;
    return std::nullopt;
}

Options settingLook(const std::optional<std::string>& look, const Options& options) {
    auto out = kept(options, [](const std::string& w) { return !isLook(w) && !isPattern(w); });
    if (look) out.push_back(*look);
    return out;
}

std::optional<std::string> when(const Options& options) {
    // This class has no word list of its own: it is what the other tests reject. From {"tomorrow",
    // "\"yyyy\"", "check"} the walk passes over "check" and the quoted pattern and answers
    // "tomorrow".
    for (auto word = options.rbegin(); word != options.rend(); ++word)
        if (!isLook(*word) && !isPattern(*word) && !isCheck(*word)) return *word;
    return std::nullopt;
}

Options settingWhen(const std::string& text, const Options& options) {
    // The filter is the exact opposite of the test in when, so every word that when could have
    // answered goes.
    auto out = kept(options, [](const std::string& w) { return isCheck(w) || isLook(w) || isPattern(w); });
    auto day = trimmed(text);
    // The text goes in as one option even if it has inner spaces. Blank text adds nothing, which
    // is how the day or time is cleared.
    if (!day.empty()) out.insert(out.begin(), day);
    return out;
}

Options settingCheck(bool check, const Options& options) {
    auto out = kept(options, [](const std::string& w) { return !isCheck(w); });
    if (check) out.push_back("check");
    return out;
}

Unset unset(const Snippet::Field& field, const TemplateField& schema) {
    // A fallback that is present but empty differs from an absent one: it says to type nothing and
    // overrides the schema, which is consulted only when there is no fallback.
    if (field.fallback) return field.fallback->empty() ? Unset::nothing : Unset::words;
    return schema.empty == TemplateField::Empty::askOnce || schema.empty == TemplateField::Empty::ask ? Unset::ask
                                                                                                    : Unset::nothing;
}

std::optional<std::vector<std::string>> choices(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // The bound includes text.size() so that a final comma leads to one more pass over an empty
    // piece, which is then dropped: "a, ,b," gives "a" and "b".
    while (from <= text.size()) {
        auto comma = text.find(',', from);
        auto piece = trimmed(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!piece.empty()) out.push_back(piece);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

Snippet::Field changing(const Snippet::Field& field, const std::string& name) {
    auto known = TemplateFields::list().field(name);
    if (!known) return Snippet::Field(name);
    // The new field's own takes decides word by word, so an option that both fields understand
    // survives the change, in its old position.
    Snippet::Field out(name, kept(field.options, [&](const std::string& w) { return known->takes(w); }), field.choices,
                       field.fallback);
    if (known->empty == TemplateField::Empty::never) out.fallback.reset();
    return out;
}

}  // namespace moxel::FieldOptions
