#pragma once
// The refusal of the JSON reader and of typed reading: the data is not JSON, or a value is
// missing or has the wrong type. Its sentence names where, and is shown to the user unchanged.
#include <stdexcept>
#include <string>

namespace moxel {

class PackageDecodingError : public std::runtime_error {
public:
    // "The data couldn’t be read because it isn’t valid JSON."
    static PackageDecodingError notJSON();
    // "The data couldn’t be read because “<path>” is missing." (the top level when `path` is empty)
    static PackageDecodingError missing(const std::string& path);
    // "The data couldn’t be read because “<path>” has the wrong type."
    static PackageDecodingError wrongType(const std::string& path);

    friend bool operator==(const PackageDecodingError& a, const PackageDecodingError& b) {
        return std::string(a.what()) == b.what();
    }

private:
    explicit PackageDecodingError(std::string text) : std::runtime_error(std::move(text)) {}
};

inline PackageDecodingError PackageDecodingError::notJSON() {
    return PackageDecodingError("The data couldn\u2019t be read because it isn\u2019t valid JSON.");
}

inline PackageDecodingError PackageDecodingError::missing(const std::string& path) {
    return PackageDecodingError("The data couldn\u2019t be read because \u201c" + (path.empty() ? "the value" : path) +
                         "\u201d is missing.");
}

inline PackageDecodingError PackageDecodingError::wrongType(const std::string& path) {
    return PackageDecodingError("The data couldn\u2019t be read because \u201c" + (path.empty() ? "the value" : path) +
                         "\u201d has the wrong type.");
}

}  // namespace moxel
