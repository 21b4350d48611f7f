#pragma once
// The faces matched on screen per application, tallied in the settings under "AppFaces.tally".
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace moxel::AppFaces {

using Tally = std::map<std::string, std::map<std::string, int64_t>>;

// Held around a read-change-write of the tally.
std::mutex& lock();
// The whole tally (read from the settings once); call with the lock held.
Tally all();
// Replaces the tally and writes it to the settings; call with the lock held.
void save(const Tally& tally);
// The key an application's faces are tallied under: its identifier, "|" and its version ("?"
// when unknown).
std::string identity(const std::string& bundleID, pid_t pid);
// Adds one to the count of the face; nothing for fields inside web content.
void record(const std::string& identity, const std::string& face, bool webContent);
// Forgets the tally held in memory so that the next read goes to the settings.
void reload();

}  // namespace moxel::AppFaces
