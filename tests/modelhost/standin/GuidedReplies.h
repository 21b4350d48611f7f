#pragma once

namespace moxel::test {
// Whether the stand-in model server begins each reply with what the request forces: set by the
// one of GuidedReplies.cpp and PlainReplies.cpp its program is linked with, so that the server
// itself compiles once for every program.
extern const bool standInGuidedReplies;
}  // namespace moxel::test
