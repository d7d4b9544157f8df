#pragma once
// What units and projectiles read from the game's render context: the clock
// and the camera's matrices. The world keeps one of these up to date each
// frame and hands its address to every object it creates, so orders given
// between frames (Attack, GoTo) see the current game time too.

#include "engine/core/matrix.h"

namespace IGAME {

struct FrameContext {
    // Frame time in seconds (0 while paused) and game time in seconds.
    float dt = 0;
    float now = 0;
    I3D::Matrix4 view = I3D::Matrix4::Identity();
    I3D::Matrix4 projection = I3D::Matrix4::Identity();
    I3D::Matrix4 viewProjection = I3D::Matrix4::Identity();
};

}  // namespace IGAME
