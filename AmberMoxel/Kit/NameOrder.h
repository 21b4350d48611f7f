#pragma once
// The order of names shown to people: case-blind, numbers by their value, in the user's locale
// (the root order where the process runs under the POSIX locale, whose order is the code points').
// Any thread.
#include <string>

namespace moxel::NameOrder {

// Negative when a comes before b, 0 when they rank alike, positive after.
int compare(const std::string& a, const std::string& b);

}  // namespace moxel::NameOrder
