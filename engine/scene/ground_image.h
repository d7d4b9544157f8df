#pragma once
// What the ground painter reads: the patch size and the five ground textures.

#include <cstdint>

namespace I3D {

inline constexpr int kPatchTextureSize = 256;
inline constexpr int kGroundTextureCount = 5;

// A read-only view of a locked level 0; pitch in texels.
struct GroundImage {
    const uint32_t* texels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

}  // namespace I3D
