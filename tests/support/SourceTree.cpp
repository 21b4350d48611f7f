#include "support/SourceTree.h"

namespace moxel::test {

// Only this file carries the tree's path, so every other compile is the same in any checkout.
std::string sourceDir() { return MOXEL_SOURCE_DIR; }

}  // namespace moxel::test
