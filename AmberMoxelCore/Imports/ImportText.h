#pragma once
// Small text and JSON helpers shared by the import converters: trimming, cutting to a number of
// characters, splitting and joining, and lenient reads of JSON values (a missing key or a value
// of another type reads as nothing). Any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace moxel::importtext {

// White space other than line breaks trimmed at both ends.
std::string trim(std::string_view text);
// White space and line breaks trimmed at both ends.
std::string trimAll(std::string_view text);
// The first n characters (grapheme clusters).
std::string prefix(std::string_view text, std::size_t n);
std::size_t count(std::string_view text);
std::vector<std::string> split(std::string_view text, std::string_view separator, bool dropEmpty);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
bool startsWith(std::string_view text, std::string_view start);
bool endsWith(std::string_view text, std::string_view end);
std::string replaced(std::string text, std::string_view what, std::string_view with);
// Adds the text unless the list holds it already.
void addOnce(std::vector<std::string>& list, const std::string& text);
void addAllOnce(std::vector<std::string>& list, const std::vector<std::string>& texts);
// The same with `seen`, the texts the list holds, kept beside it: adding stays quick however long
// the list grows (an export can name a hundred thousand distinct placeholders). A list filled
// without the index is indexed anew.
void addOnce(std::vector<std::string>& list, std::unordered_set<std::string>& seen, const std::string& text);
void addAllOnce(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
                const std::vector<std::string>& texts);
// Whether the scalar starting at byte i is a letter of any script.
bool letterAt(std::string_view text, std::size_t i);

// A string under `key` of an object, or nothing.
std::optional<std::string> string(const nlohmann::json& object, const char* key);
// Whether the value is an array whose every element is an object.
bool isArrayOfObjects(const nlohmann::json& value);
// Parses JSON text; nothing when it does not parse or nests deeper than 200 levels.
std::optional<nlohmann::json> parseJSON(std::string_view text);

}  // namespace moxel::importtext
