#pragma once
// Reads an XML or binary ("bplist00") property list into a JSON value: dict to object, array to
// array, string to string, date to its text (XML) or seconds since 2001 (binary), data to base64
// text, integer and real to numbers, true and false to truth values. Nothing for any other
// document (old-style lists included), for a malformed one, one nested deeper than 200 levels, or
// a binary one that expands to more than 1,000,000 values or past about 32 MB (a binary list may
// name one object many times, and each naming is a copy). Pure; any thread.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace moxel::PropertyListReader {

std::optional<nlohmann::json> parse(std::string_view data);

}  // namespace moxel::PropertyListReader
