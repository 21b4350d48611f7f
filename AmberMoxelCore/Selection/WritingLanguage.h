#pragma once
// The language tag handed to extension commands: the writer's language code joined with the
// user's region.
#include <optional>
#include <string>
#include <string_view>

namespace moxel::WritingLanguage {

// The code with "-" and the region appended, when the region is two ASCII letters or three
// ASCII digits and the code names no region of its own; the code unchanged otherwise.
std::string tag(std::string_view code, const std::optional<std::string>& region);

}  // namespace moxel::WritingLanguage
