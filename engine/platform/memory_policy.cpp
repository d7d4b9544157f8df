#include "engine/platform/memory_policy.h"

#include <malloc.h>

namespace I3D {

void KeepLargeBlocksMapped() {
#ifdef M_MMAP_THRESHOLD
    // Setting the threshold also fixes it: it no longer follows freed blocks.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace I3D
