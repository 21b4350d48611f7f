#pragma once
// The parsed "// moxel" header of a script file, with the whole file as text. Internal to the
// script runtime.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace moxel {

struct ScriptHeader {
    nlohmann::json fields;  // the header object as parsed
    std::string source;     // the whole file, header line included

    // Throws ExtensionError: "Package exceeds 256 KB.", "A script starts with a // moxel header."
    // or "The // moxel header needs an id, name, version, author and description.".
    static ScriptHeader read(std::string_view bytes);

    // The "tags" when they are a list of texts.
    std::optional<std::vector<std::string>> tags() const;
    // A text field, empty when absent or not a text.
    std::string text(const char* key) const;
};

}  // namespace moxel
