/*
 * Counts the processors in the affinity mask, falling back to the hardware count and then to 1, so
 * the result is at least 1.
 */
#include "engine/platform/usable_cores.h"

#include <sched.h>

#include <thread>

namespace I3D {

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? int(cores) : 1;
}

}  // namespace I3D
