#pragma once
// The refusal of the JSON reader and of typed reading: the data is not JSON, or a value is
// missing or has the wrong type. Its sentence names where, and is shown to the user unchanged.
#include <stdexcept>
#include <string>

namespace moxel {

class DecodingError : public std::runtime_error {
public:
    // "The data couldn’t be read because it isn’t valid JSON."
    static DecodingError notJSON();
    // "The data couldn’t be read because “<path>” is missing." (the top level when `path` is empty)
    static DecodingError missing(const std::string& path);
    // "The data couldn’t be read because “<path>” has the wrong type."
    static DecodingError wrongType(const std::string& path);

    friend bool operator==(const DecodingError& a, const DecodingError& b) {
        return std::string(a.what()) == b.what();
    }

private:
    explicit DecodingError(std::string text) : std::runtime_error(std::move(text)) {}
};

inline DecodingError DecodingError::notJSON() {
    return DecodingError("The data couldn\u2019t be read because it isn\u2019t valid JSON.");
}

inline DecodingError DecodingError::missing(const std::string& path) {
    return DecodingError("The data couldn\u2019t be read because \u201c" + (path.empty() ? "the value" : path) +
                         "\u201d is missing.");
}

inline DecodingError DecodingError::wrongType(const std::string& path) {
    return DecodingError("The data couldn\u2019t be read because \u201c" + (path.empty() ? "the value" : path) +
                         "\u201d has the wrong type.");
}

}  // namespace moxel
