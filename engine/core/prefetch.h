#pragma once
// Asks the processor for the cache lines of a block ahead of its use: in a
// walk over objects spread over the heap, the next one's lines arrive while
// the current one is worked on.

#include <cstddef>

namespace I3D {

inline void PrefetchBytes(const void* block, size_t bytes) {
    const char* line = static_cast<const char*>(block);
    for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(line + offset);
}

}  // namespace I3D
