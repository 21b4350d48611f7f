#pragma once
// JavaScriptCore is loaded with the first script context rather than with the program
// (Linux/JavaScriptCoreOnDemand.cpp): its engine functions the adapter calls pass on to the
// library once loaded. Any thread.
#include <optional>
#include <string>

namespace moxel::jsc {

// Loads the engine's library unless it is loaded already; why it could not be, when it could not.
std::optional<std::string> loadLibrary();

// Keeps the engine from ever running the promise jobs of the virtual machine behind `group` (a
// JSContextGroupRef, once the library is loaded); false where this library cannot, and its jobs
// then run as the engine runs them.
bool holdPromiseJobs(const void* group);

}  // namespace moxel::jsc
