#pragma once
// What the program sets up about itself before anything else runs: no core dumps (they would hold
// the model server's key, cloud keys and the text being typed), no other process of the same user
// reading its memory through /proc or ptrace, and a umask that makes every folder it creates
// 0700 and every file 0600. Called once, first thing in main, on the main thread.
namespace moxel::ProcessHardening {

struct State {
    bool dumpable = true;
    unsigned long long coreLimit = 0;  // bytes; ~0 for no limit
    unsigned int umask = 0;
    bool operator==(const State&) const = default;
};

// Applies the settings to this process; children inherit the core limit and the umask.
void apply();
// How this process stands now.
State current();

}  // namespace moxel::ProcessHardening
