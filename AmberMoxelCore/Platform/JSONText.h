#pragma once
// Reading and printing JSON text. The parser and the printer are large templates: defined once
// here, they are compiled once for the whole program instead of in every file that reads or
// writes JSON. Each does what the library's own call it names does. Pure; any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace moxel::JSONText {

// As nlohmann::json::parse(text): text that is not one JSON value throws
// nlohmann::json::parse_error.
nlohmann::json parse(std::string_view text);
nlohmann::json parse(const std::vector<uint8_t>& bytes);

// As nlohmann::json::parse(text, nullptr, false): text that is not one JSON value gives a
// discarded value (is_discarded()), and nothing throws.
nlohmann::json parseOrDiscarded(std::string_view text);
nlohmann::json parseOrDiscarded(const std::vector<uint8_t>& bytes);

// What a string that is not UTF-8 becomes in printed text.
enum class BadUTF8 {
    fail,     // throws nlohmann::json::type_error, as value.dump() does
    replace,  // each bad byte is printed as U+FFFD
};

// As value.dump(indent): compact at -1, else one member per line indented by `indent` spaces;
// keys in the value's own order (sorted for json, as inserted for ordered_json).
std::string print(const nlohmann::json& value, int indent = -1, BadUTF8 bad = BadUTF8::fail);
std::string print(const nlohmann::ordered_json& value, int indent = -1, BadUTF8 bad = BadUTF8::fail);

}  // namespace moxel::JSONText
