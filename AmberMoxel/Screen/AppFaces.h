#pragma once
// The faces matched on screen per application, tallied in the settings under "AppFaces.tally":
// once one face clearly dominates an application's matches it is that application's settled
// face. The tally is bounded: at most `applicationsLimit` applications (the one with the fewest
// matches leaves first) and `facesLimit` faces an application (the rarest leaves first); a count
// that reaches `countLimit` halves the application's counts. Any thread.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <QFont>

namespace moxel::AppFaces {

using Tally = std::map<std::string, std::map<std::string, int64_t>>;

constexpr std::size_t applicationsLimit = 200;
constexpr std::size_t facesLimit = 32;
constexpr int64_t countLimit = 1'000'000;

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
// The face the application's tally has settled on: the most matched one, with at least 3
// matches and at least 80 % of all; taken from `among` when it is there, else the installed face
// of that name. Nothing for fields inside web content.
std::optional<QFont> settled(const std::string& identity, bool webContent, const std::vector<QFont>& among);
// Drops the application's tally (its settled face no longer matched the screen).
void forget(const std::string& identity);
// Forgets the tally held in memory so that the next read goes to the settings.
void reload();

}  // namespace moxel::AppFaces
