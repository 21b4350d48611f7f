#pragma once

#include <string>

namespace moxel::test {

// The source tree the tests were built from (fixtures, QML files, README).
std::string sourceDir();

}  // namespace moxel::test
