#include "game/world/world_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/terrain_interface.h"

namespace IGAME {

using I3D::Matrix4;
using I3D::Vector3;

void WorldCamera::Reset() {
    position_ = {0, 400, -400};
    angles_ = {0.62831855f, 0, 0};
    shake_ = {};
}

void WorldCamera::Move(const Vector3& delta) {
    position_ += I3D::TransformNormal(delta, Matrix4::RotationY(angles_.y));
}

void WorldCamera::MoveLocal(const Vector3& delta) {
    Matrix4 turn = Matrix4::RotationZ(angles_.z) * Matrix4::RotationX(angles_.x) *
                   Matrix4::RotationY(angles_.y);
    position_ += I3D::TransformNormal(delta, turn);
}

void WorldCamera::Turn(const Vector3& deltaAngles) {
    angles_ += deltaAngles;
}

void WorldCamera::Place(const Vector3& position, const Vector3& angles) {
    position_ = position;
    angles_ = angles;
}

// Explicit bounds in this order, so a NaN coordinate ends at the lower bound
// instead of travelling on into the terrain lookups.
static float ClampOrLow(float v, float low, float high) {
    if (!(v >= low)) return low;
    return v > high ? high : v;
}

void WorldCamera::Constrain(const I3D::TerrainInterface* terrain, float worldSize) {
    float size = terrain ? terrain->GetSize() : worldSize;
    float limit = kFieldFraction * size;
    position_.x = ClampOrLow(position_.x, -limit, limit);
    position_.z = ClampOrLow(position_.z, -limit, limit);
    float ground = terrain ? terrain->GetHeight(position_.x, position_.z) : 0.0f;
    if (!(ground >= I3D::kWaterLevel)) ground = I3D::kWaterLevel;
    position_.y = ClampOrLow(position_.y, ground + kMinAboveGround, ground + kMaxAboveGround);
    angles_.x = ClampOrLow(angles_.x, 0.0f, kMaxPitch);
}

void WorldCamera::AddShake(const Vector3& at, const Vector3& force) {
    float distance = I3D::Length(position_ - at);
    float scale = 1.0f / std::max(1.0f, distance / kFullShakeDistance);
    shake_ += force * scale;
}

Matrix4 WorldCamera::ViewMatrix() const {
    // The shake moves the world before the camera's own transform, so an
    // explosion's force pushes the picture along the world's axes.
    return Matrix4::Translation(shake_) * Matrix4::Translation(-position_) *
           Matrix4::RotationY(-angles_.y) * Matrix4::RotationX(-angles_.x) *
           Matrix4::RotationZ(-angles_.z);
}

Matrix4 WorldCamera::ConsumeViewMatrix() {
    Matrix4 view = ViewMatrix();
    shake_ = {};
    return view;
}

}  // namespace IGAME
