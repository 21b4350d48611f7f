#pragma once
// Reads an XML property list into a JSON value: dict to object, array to array, string, date and
// data (base64 text as written) to strings, integer and real to numbers, true and false to
// truth values. Nothing for any other document (binary and old-style lists included), for a
// malformed one, or one nested deeper than 200 levels. Pure; any thread.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace moxel::PropertyListReader {

std::optional<nlohmann::json> parse(std::string_view data);

}  // namespace moxel::PropertyListReader
