/*
 * Makes the server program linked with it begin replies as forced.
 */
#include "GuidedReplies.h"

namespace moxel::test {
extern const bool standInGuidedReplies = true;
}  // namespace moxel::test
