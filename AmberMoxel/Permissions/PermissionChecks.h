#pragma once
// The X11 side of the permission checks and the start of a fresh copy of this program (defined
// in Linux/X11PermissionChecks.cpp).
#include <optional>
#include <string>
#include <vector>

namespace moxel::PermissionChecks {

// The XTEST extension is present on the display (keys can be posted).
bool xtestPresent();
// A 1×1 capture of the root window succeeds (the screen can be read).
bool rootCaptureWorks();
// The path of this program (/proc/self/exe), or empty when it cannot be read.
std::string executablePath();
// Starts `path` with `arguments` in a session of its own; answers nothing on success, else
// why it could not start.
std::optional<std::string> spawnDetached(const std::string& path, const std::vector<std::string>& arguments);

}  // namespace moxel::PermissionChecks
