#pragma once
// Paints the colour image of one terrain patch: five tiling ground textures
// blended by a jittered height, then the ways as dirt tracks or roads. The
// generator is reseeded with 0 for every patch, so patches with the same
// ground get the same noise; painting touches nothing else, so patches can
// be painted side by side, each with its own generator.

#include <cstdint>

#include "engine/core/random.h"
#include "engine/scene/ground_image.h"
#include "engine/scene/terrain.h"

namespace I3D {

// In weight order: 0 lake floor, 1 desert, 2 beach, 3 rock, 4 grass.
extern const char* const kGroundTextureNames[kGroundTextureCount];

// The blend weights of the five ground textures at jittered height e.
void GroundWeights(float e, float weights[kGroundTextureCount]);

// image: 256 x 256 texels, row 0 at maxZ. Every ground image must be at
// least 1 x 1. The extents may be negative (the minimap mirrors the map).
// step, when given, follows the work for error reports: 6 for the ground,
// 1000000 + k while way k is drawn.
void PaintTerrainPatch(const Terrain& terrain, const GroundImage (&grounds)[kGroundTextureCount],
                       float minX, float minZ, float maxX, float maxZ, uint32_t* image,
                       RandomGenerator& random, int* step = nullptr);
// The same with the shared generator.
void PaintTerrainPatch(const Terrain& terrain, const GroundImage (&grounds)[kGroundTextureCount],
                       float minX, float minZ, float maxX, float maxZ, uint32_t* image,
                       int* step = nullptr);

}  // namespace I3D
