/*
 * Makes the server program linked with it send scripted text alone.
 */
#include "GuidedReplies.h"

namespace moxel::test {
extern const bool standInGuidedReplies = false;
}  // namespace moxel::test
