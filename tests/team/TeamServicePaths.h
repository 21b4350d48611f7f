#pragma once
// The team service's paths, where its stand-ins answer and the requests are looked for.

namespace moxel::test {

inline constexpr const char* packsPath = "/api/ambermoxel/licence/team-templates";
inline constexpr const char* countsPath = "/api/ambermoxel/licence/template-counts";
inline constexpr const char* sendPath = "/api/ambermoxel/licence/send-template";

}  // namespace moxel::test
