#pragma once

#include <string>

namespace moxel::test {

// The source tree the tests were built from (fixtures, QML files, README).
std::string sourceDir();

// A path under the source tree or the build folder. The test programs' compile definitions name
// their fixtures and helper programs through these (tests/CMakeLists.txt), so that no compile but
// this file's carries the checkout's own folders.
const char* sourcePath(const char* relative);
const char* buildPath(const char* relative);

}  // namespace moxel::test
