#include "engine/platform/memory_policy.h"

#include <malloc.h>

namespace I3D {

void SetMemoryPolicy() {
#ifdef M_MMAP_THRESHOLD
    // Setting the threshold also fixes it: it no longer follows freed blocks.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
#ifdef M_TRIM_THRESHOLD
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
}

void ReturnFreeMemory() {
    malloc_trim(0);
}

}  // namespace I3D
