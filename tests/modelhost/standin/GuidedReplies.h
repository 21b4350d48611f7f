#pragma once

namespace moxel::test {
// Whether the stand-in model server answers as a guided writing model does: a reply begins with
// what the request forces (the literal a completion's grammar starts with, or the characters a
// chat prompt says the reply must begin with) and goes on with the scripted text. Set by the one
// of GuidedReplies.cpp and PlainReplies.cpp its program is linked with, so that the server itself
// compiles once for every program.
extern const bool standInGuidedReplies;
}  // namespace moxel::test
