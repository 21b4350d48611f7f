/*
 * Checks parsed JSON values against the type a record expects and copies them out, carrying along
 * the path walked so far so that a failure can say where it happened. A caller checks the
 * enclosing value with expectObject, looks a key up with required or optional, then hands the
 * value found to one of the converters. The lookups return places inside the caller's JSON, while
 * the converters return copies. No state is kept between calls, and the first bad value ends the
 * reading by exception.
 */
#include "Templates/TypedJSON.h"

#include <cmath>

namespace moxel {

// The message is the same for every failure; what tells failures apart is the kind, the path and,
// for a missing key, the key.
DecodingError::DecodingError(Kind kind, std::vector<Component> path, std::string key)
    : std::runtime_error("The data couldn't be read."), kind(kind), path(std::move(path)), key(std::move(key)) {}

namespace typedjson {

// Works on a copy, so a caller can extend one parent path for several children without one child's
// component showing up in the next.
Path plus(const Path& path, DecodingError::Component component) {
    Path out = path;
    out.push_back(std::move(component));
    return out;
}

// Null is tested first because it is also not an object and would otherwise be reported as a type
// mismatch.
void expectObject(const json& value, const Path& path) {
    if (value.is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, path);
    if (!value.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, path);
}

// The pointer leads into `object` and holds only while that value lives unchanged. A value that is
// not an object has no keys to find, so it also gives nullptr.
const json* optional(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// The two failures carry the key differently. A missing key leaves the path at the enclosing
// object and names the key separately; a null adds the key to the path, since the place exists.
// The reference returned points into `object`.
const json& required(const json& object, const char* key, const Path& path) {
    auto it = object.find(key);
    if (it == object.end()) throw DecodingError(DecodingError::Kind::keyNotFound, path, key);
    if (it->is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, plus(path, std::string(key)));
    return *it;
}

std::string text(const json& value, const Path& path) {
    if (!value.is_string()) throw DecodingError(DecodingError::Kind::typeMismatch, path);
    return value.get<std::string>();
}

bool boolean(const json& value, const Path& path) {
    if (!value.is_boolean()) throw DecodingError(DecodingError::Kind::typeMismatch, path);
    return value.get<bool>();
}

// Accepts whole numbers however they are written: 3 and 3.0 both give 3. A number that does not
// fit, such as 3.5, is corrupted data, while a string or boolean is a type mismatch.
int64_t integer(const json& value, const Path& path) {
    if (value.is_number_integer()) {
        // Unsigned values also count as integers here, and one above INT64_MAX would turn negative
        // in the conversion below.
        if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            throw DecodingError(DecodingError::Kind::dataCorrupted, path);
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // The bound lies just under 2^63 (about 9.223e18), beyond which the cast would be
        // undefined. Infinity fails the bound and NaN fails the comparison with its floor.
        if (std::floor(d) == d && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
        throw DecodingError(DecodingError::Kind::dataCorrupted, path);
    }
    throw DecodingError(DecodingError::Kind::typeMismatch, path);
}

// Each element is read with its index added to the path, so a number at the third place of a list
// is reported at index 2. One bad element rejects the whole list.
std::vector<std::string> texts(const json& value, const Path& path) {
    if (!value.is_array()) throw DecodingError(DecodingError::Kind::typeMismatch, path);
    std::vector<std::string> out;
    int64_t index = 0;
    for (const auto& item : value) {
        Path at = plus(path, index++);
        // Without this test, text() would report a null element as a type mismatch instead of a
        // missing value.
        if (item.is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, at);
        out.push_back(text(item, at));
    }
    return out;
}

// Reads like texts(), but with the member's key as the path component. The result is ordered by
// key, not by the order in the JSON.
std::map<std::string, std::string> textMap(const json& value, const Path& path) {
    if (!value.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, path);
    std::map<std::string, std::string> out;
    for (const auto& [key, item] : value.items()) {
        Path at = plus(path, key);
        if (item.is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, at);
        out[key] = text(item, at);
    }
    return out;
}

}  // namespace typedjson
}  // namespace moxel
