#pragma once
// The record handed to every renderer, to the texture manager and to the
// world: the device to draw with, the current view and projection, their
// product as the camera keeps it, and the game clock. A renderer that
// changes the view or projection transform restores both from here.

#include "engine/core/matrix.h"
#include "engine/platform/d3d/d3d8.h"

namespace I3D {

struct GameTimer;  // engine/resources/game_timer.h

struct RenderContext {
    IDirect3DDevice8* device = nullptr;
    Matrix4 view = Matrix4::Identity();
    Matrix4 projection = Matrix4::Identity();
    Matrix4 viewProjection = Matrix4::Identity();
    GameTimer* clock = nullptr;
};

}  // namespace I3D
