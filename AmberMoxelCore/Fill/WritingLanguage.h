#pragma once
// The language tag of the writer's language: a language code joined with the region of the
// current locale, unless the code already names one.
#include <optional>
#include <string>

namespace moxel::WritingLanguage {

// `code` with "-" and `region` when the region is two ASCII letters or three ASCII digits and
// the code names no region of its own ("de" and "CH" give "de-CH"; "de-AT" stays).
std::string tag(const std::string& code, const std::optional<std::string>& region);

}  // namespace moxel::WritingLanguage
