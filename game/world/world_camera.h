#pragma once
// The mission camera: a position and three angles (pitch about x, yaw about
// y, roll about z), kept inside the playing field and a band above the
// ground after every move, plus the shake offset that explosions add for a
// single frame.

#include "engine/core/matrix.h"

namespace I3D {
class TerrainInterface;
}

namespace IGAME {

class WorldCamera {
  public:
    static constexpr float kFieldFraction = 0.45f;
    static constexpr float kMinAboveGround = 20.0f;
    static constexpr float kMaxAboveGround = 200.0f;
    static constexpr float kMaxPitch = 1.5707964f;
    static constexpr float kFullShakeDistance = 10.0f;

    // The start of every mission: high above the south edge, looking down.
    void Reset();

    // delta turned about the vertical axis by the yaw.
    void Move(const I3D::Vector3& delta);
    // delta turned by roll, then pitch, then yaw (along the view).
    void MoveLocal(const I3D::Vector3& delta);
    void Turn(const I3D::Vector3& deltaAngles);
    void Place(const I3D::Vector3& position, const I3D::Vector3& angles);

    // Keeps x and z within 0.45 of the terrain's size around the centre and
    // the height between 20 and 200 above the ground (or above the water
    // where the ground lies deeper); pitch within 0 to pi/2. Without a
    // terrain the field is worldSize wide and the ground at height 0.
    void Constrain(const I3D::TerrainInterface* terrain, float worldSize);

    void SetShake(const I3D::Vector3& offset) { shake_ = offset; }
    // force scaled by 1 / max(1, 0.1 * distance to the camera).
    void AddShake(const I3D::Vector3& at, const I3D::Vector3& force);
    const I3D::Vector3& Shake() const { return shake_; }

    // The view transform of the camera with the shake offset applied to the
    // world before it; without consume the offset stays for the next call.
    I3D::Matrix4 ViewMatrix() const;
    I3D::Matrix4 ConsumeViewMatrix();

    const I3D::Vector3& Position() const { return position_; }
    // x pitch, y yaw, z roll.
    const I3D::Vector3& Angles() const { return angles_; }

  private:
    I3D::Vector3 position_;
    I3D::Vector3 angles_;
    I3D::Vector3 shake_;
};

}  // namespace IGAME
