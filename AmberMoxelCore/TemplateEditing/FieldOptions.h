#pragma once
// The rules that read a named field's option words and write changed option lists back: which
// words a setting owns (a written form, letters, a date look or pattern, a day or time,
// "check"), which it leaves alone, and where a new word goes. Readers take the last word of a
// class. Pure; any thread.
#include <optional>
#include <string>
#include <vector>

#include "Templates/Snippet.h"
#include "Templates/TemplateFields.h"

namespace moxel::FieldOptions {

using Options = std::vector<std::string>;

// What a field does when it has no value: ask, type its words, or type nothing.
enum class Unset { ask, words, nothing };

// The written forms the field's kind offers, without "full", "upper" and "lower"; none for a
// date or time.
std::vector<TemplateFields::Option> forms(const TemplateField& field);
// The form in force, lower-cased; never "full".
std::optional<std::string> form(const Options& options, const TemplateField& field);
// Every form and "full" removed; a given form put first.
Options settingForm(const std::optional<std::string>& form, const Options& options, const TemplateField& field);
// Every "upper" and "lower" removed; a given one put last.
Options settingLetters(const std::optional<std::string>& letters, const Options& options);
// The date look or quoted pattern in force, as written.
std::optional<std::string> look(const Options& options);
// Every look and quoted pattern removed; a given one put last.
Options settingLook(const std::optional<std::string>& look, const Options& options);
// The day or time word in force, as written: the last word that is no look, pattern or "check".
std::optional<std::string> when(const Options& options);
// Only "check", looks and patterns kept; the trimmed text, when any, put first.
Options settingWhen(const std::string& text, const Options& options);
// Every "check" removed; one put last when set.
Options settingCheck(bool check, const Options& options);
Unset unset(const Snippet::Field& field, const TemplateField& schema);
// The Choices box's words: split at commas, trimmed of spaces and tabs, empty ones dropped;
// none when nothing is left.
std::optional<std::vector<std::string>> choices(const std::string& text);
// The field renamed: options the new field takes and its choices kept, its fallback unless the
// new field is never empty; a bare field for a name the schema does not know.
Snippet::Field changing(const Snippet::Field& field, const std::string& name);

}  // namespace moxel::FieldOptions
