#include "Scheduling/LoopWork.h"

#include <exception>
#include <string>
#include <typeinfo>

#include "Platform/Log.h"

namespace moxel {

bool runOnLoop(const std::function<void()>& work, std::string_view what) {
    if (!work) return true;
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        Log::error("MAIN", std::string(what) + " stopped at an error, and the program goes on: " + e.what() + " (" +
                               typeid(e).name() + ")");
    } catch (...) {
        Log::error("MAIN", std::string(what) + " stopped at an error, and the program goes on.");
    }
    return false;
}

}  // namespace moxel
