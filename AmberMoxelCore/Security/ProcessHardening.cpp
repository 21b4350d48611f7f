/*
 * Sets the process-wide limits on dumps and new-file permissions, and reads the same three
 * settings back from the system, so current() reflects what really took effect.
 */
#include "Security/ProcessHardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "Platform/Log.h"

namespace moxel::ProcessHardening {

void apply() {
    ::umask(077);
    const rlimit none{0, 0};
    // A refused setting is logged and the program carries on.
    if (::setrlimit(RLIMIT_CORE, &none) != 0) Log::warning("SECURITY", "Core dumps could not be switched off.");
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        Log::warning("SECURITY", "The process could not be made undumpable.");
}

State current() {
    State state;
    state.dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
    rlimit limit{};
    if (::getrlimit(RLIMIT_CORE, &limit) == 0)
        state.coreLimit = limit.rlim_cur == RLIM_INFINITY ? ~0ULL : static_cast<unsigned long long>(limit.rlim_cur);
    // umask() can only report the mask by replacing it, so 0 goes in briefly and the old value is
    // put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    state.umask = mask;
    return state;
}

}  // namespace moxel::ProcessHardening
