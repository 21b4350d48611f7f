#pragma once
// How deeply JSON text nests its arrays and objects, found by one pass over the bytes without
// parsing, so that outside JSON nested past what its reader allows is refused before a parser
// or a recursive copy walks it. Pure; any thread.
#include <string_view>

namespace moxel {

// The deepest nesting of arrays and objects in `text` (a top-level array or object counts 1;
// brackets inside strings do not count). Counting stops past `limit`: any answer above `limit`
// means "too deep", whatever the true depth.
int jsonNesting(std::string_view text, int limit);

// jsonNesting(text, limit) <= limit.
inline bool jsonNestsWithin(std::string_view text, int limit) { return jsonNesting(text, limit) <= limit; }

}  // namespace moxel
