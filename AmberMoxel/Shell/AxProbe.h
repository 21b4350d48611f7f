#pragma once
// The one-line answer about this process's accessibility trust, asked by "--ax-probe".
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace moxel::AxProbe {

// The session's accessibility bus answers and accessibility is switched on for the session.
bool trusted();

// With "--ax-probe" anywhere among the arguments: writes "trusted" or "not trusted" and a line
// break to `out` and answers the exit status (0 trusted, 1 not). Otherwise nothing, and
// `isTrusted` is not asked.
std::optional<int> answer(const std::vector<std::string>& arguments, const std::function<bool()>& isTrusted,
                          std::ostream& out);

}  // namespace moxel::AxProbe
