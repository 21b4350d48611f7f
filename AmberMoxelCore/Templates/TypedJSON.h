#pragma once
// Typed reading of JSON values for the template records: a required key that is missing or
// null, or a value of the wrong type, throws a DecodingError naming the path.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Templates/Template.h"

namespace moxel::typedjson {

using json = nlohmann::json;
using Path = std::vector<DecodingError::Component>;

Path plus(const Path& path, DecodingError::Component component);
void expectObject(const json& value, const Path& path);
// Nothing for a missing key or null.
const json* optional(const json& object, const char* key);
// Throws keyNotFound or valueNotFound.
const json& required(const json& object, const char* key, const Path& path);
std::string text(const json& value, const Path& path);
bool boolean(const json& value, const Path& path);
int64_t integer(const json& value, const Path& path);
std::vector<std::string> texts(const json& value, const Path& path);
std::map<std::string, std::string> textMap(const json& value, const Path& path);

}  // namespace moxel::typedjson
