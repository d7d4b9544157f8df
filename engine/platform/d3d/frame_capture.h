#pragma once
// Reading the picture back: the back buffer of a gl device before it is
// presented, as ARGB words or as a PNG file. Devices of the headless
// backend have no pixels; both functions then return false.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/d3d/d3d8.h"

namespace I3D {

// Row 0 at the top; width and height of the drawable.
bool ReadBackBuffer(IDirect3DDevice8* device, std::vector<uint32_t>* argb, UINT* width,
                    UINT* height);
// Call before Present (presenting discards the back buffer).
bool SaveBackBufferPng(IDirect3DDevice8* device, const std::string& path);

// An RGB PNG of ARGB words (alpha is dropped: the frame has none).
bool WritePng(const std::string& path, const uint32_t* argb, UINT width, UINT height);

}  // namespace I3D
