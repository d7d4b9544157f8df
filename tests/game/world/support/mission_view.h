#pragma once
// The camera's view of a test world as the game's frame publishes it: a
// perspective projection, the world's view, and the screen point of a
// ground position under it.

#include <cmath>

#include "engine/core/matrix.h"
#include "engine/resources/render_context.h"
#include "game/world/world.h"

namespace korvex_test {

// A left-handed perspective projection, depth 0 at near, 1 at far.
inline I3D::Matrix4 Perspective(float fovY, float aspect, float zn, float zf) {
    float h = 1.0f / std::tan(fovY * 0.5f), w = h / aspect;
    I3D::Matrix4 m;
    m.m[0][0] = w;
    m.m[1][1] = h;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

// The game's own projection: depth 0 at the eye and 1 only at infinity,
// with every line of sight meeting 18 units behind the eye.
inline I3D::Matrix4 GameProjection() {
    I3D::Matrix4 m;
    m.m[0][0] = 4.5454545f;
    m.m[1][1] = 6.0606060f;
    m.m[2][2] = 1.6666666f;
    m.m[2][3] = 1.6666666f;
    m.m[3][3] = 30;
    return m;
}

// Places the camera and publishes its view in context and in the world's
// frame record.
inline void LookFrom(IGAME::World& world, I3D::RenderContext& context, const I3D::Vector3& position,
                     const I3D::Vector3& angles,
                     const I3D::Matrix4& projection = GameProjection()) {
    world.PlaceCamera(position, angles);
    context.projection = projection;
    world.UpdateView(context);
}

// Where the ground point (x, z) appears on the screen.
inline I3D::Vector2 ScreenOf(const IGAME::World& world, float x, float z) {
    I3D::Vector3 p =
        I3D::TransformCoord({x, world.Terrain().GetHeight(x, z), z}, world.Frame().viewProjection);
    return {p.x, p.y};
}

inline I3D::Vector2 ScreenOf(const IGAME::World& world, const IGAME::Tank* unit) {
    I3D::Vector3 p = I3D::TransformCoord(unit->GetPos(), world.Frame().viewProjection);
    return {p.x, p.y};
}

}  // namespace korvex_test
