/*
 * Checks the camera's limits, its moves, the shake and the view matrix, using flat ground and no
 * world. Placing, moving and turning change the stored position and angles freely; limits apply
 * only when Constrain is called. A shake gathers apart from the position and enters the view
 * matrix that is consumed next, which also clears it.
 */
#include "game/world/world_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/world/support/flat_terrain.h"

namespace {

using I3D::Vector3;
using IGAME::WorldCamera;

struct ConstraintCase {
    const char* what;
    float ground;
    Vector3 position;
    Vector3 expected;
};

class CameraConstraintTest : public testing::TestWithParam<ConstraintCase> {};

TEST_P(CameraConstraintTest, EndsInsideTheFieldAndTheHeightBand) {
    const ConstraintCase& c = GetParam();
    FlatTerrain terrain(c.ground);
    WorldCamera camera;
    camera.Reset();
    camera.Place(c.position, {0.5f, 0, 0});
    camera.Constrain(&terrain, 2048);
    EXPECT_NEAR(camera.Position().x, c.expected.x, 1e-3f) << c.what;
    EXPECT_NEAR(camera.Position().y, c.expected.y, 1e-3f) << c.what;
    EXPECT_NEAR(camera.Position().z, c.expected.z, 1e-3f) << c.what;
}

// The x and z limit is 0.45 of the field size, 921.6 for 2048. The height must stay 20 to 200
// above the ground, and ground below -19 counts as -19: over a depth of -60 the band is 1 to 181,
// not -40 to 140. NaN ends at the lower limit, so a rewritten clamp must keep that result.
INSTANTIATE_TEST_SUITE_P(
    Table, CameraConstraintTest,
    testing::Values(ConstraintCase{"far east", 0, {5000, 50, 0}, {921.6f, 50, 0}},
                    ConstraintCase{"far south west", 0, {-5000, 50, -3000}, {-921.6f, 50, -921.6f}},
                    ConstraintCase{"too high", 0, {0, 1000, 0}, {0, 200, 0}},
                    ConstraintCase{"below ground", 30, {0, 10, 0}, {0, 50, 0}},
                    ConstraintCase{"deep water", -60, {0, -100, 0}, {0, 1, 0}},
                    ConstraintCase{"high over deep water", -60, {0, 500, 0}, {0, 181, 0}},
                    ConstraintCase{"not a number", 0, {NAN, NAN, 0}, {-921.6f, 20, 0}}));

TEST(CameraConstraint, ClampsThePitchToLookingAheadOrStraightDown) {
    FlatTerrain terrain(0);
    const float pitches[][2] = {{-0.3f, 0}, {2.0f, 1.5707964f}, {1.0f, 1.0f}};
    for (const auto& p : pitches) {
        WorldCamera camera;
        camera.Reset();
        camera.Place({0, 50, 0}, {p[0], 0.2f, 0.1f});
        camera.Constrain(&terrain, 2048);
        EXPECT_FLOAT_EQ(camera.Angles().x, p[1]);
        EXPECT_FLOAT_EQ(camera.Angles().y, 0.2f);
    }
}

TEST(CameraMoves, FollowTheYawAndTheView) {
    WorldCamera camera;
    camera.Place({0, 100, 0}, {0, 1.5707964f, 0});
    camera.Move({0, 0, 10});  // forward while facing +x
    EXPECT_NEAR(camera.Position().x, 10, 1e-4f);
    EXPECT_NEAR(camera.Position().z, 0, 1e-4f);
    EXPECT_NEAR(camera.Position().y, 100, 1e-4f);

    camera.Place({0, 100, 0}, {1.5707964f, 0, 0});  // straight down
    camera.MoveLocal({0, 0, 10});
    EXPECT_NEAR(camera.Position().y, 90, 1e-4f);
    EXPECT_NEAR(camera.Position().z, 0, 1e-4f);

    // Turn adds to the angles without clamping: the pitch goes from pi / 2 to 1.6707964, past the
    // limit that Constrain would set.
    camera.Turn({0.1f, 0.2f, 0.3f});
    EXPECT_NEAR(camera.Angles().x, 1.6707964f, 1e-5f);
    EXPECT_NEAR(camera.Angles().z, 0.3f, 1e-5f);
}

struct ShakeCase {
    float distance;
    float expectedY;
};

TEST(CameraShake, WeakensWithDistanceAndLastsOneFrame) {
    // Up to a distance of 10 the shake has full strength, then it falls as 10 / distance: at 100,
    // 5 * 10 / 100 = 0.5. The floor at 10 also avoids dividing by zero.
    const ShakeCase cases[] = {{0, 5}, {5, 5}, {10, 5}, {100, 0.5f}, {1000, 0.05f}};
    for (const ShakeCase& c : cases) {
        WorldCamera camera;
        camera.Place({0, 100, 0}, {0, 0, 0});
        camera.AddShake({c.distance, 100, 0}, {0, 5, 0});
        EXPECT_NEAR(camera.Shake().y, c.expectedY, 1e-5f) << c.distance;
        I3D::Matrix4 shaken = camera.ConsumeViewMatrix();
        // With all angles zero the matrix holds minus the camera height here, so the shake shows
        // as a plain offset: -100 + 5 = -95.
        EXPECT_NEAR(shaken.m[3][1], -100 + c.expectedY, 1e-4f);
        EXPECT_EQ(camera.Shake(), Vector3());
        EXPECT_NEAR(camera.ConsumeViewMatrix().m[3][1], -100, 1e-4f) << "gone in the next frame";
    }
}

TEST(CameraShake, AccumulatesWithinAFrameAndSetReplaces) {
    WorldCamera camera;
    camera.Place({0, 0, 0}, {});
    // Both pushes come from the camera's own position, so neither is weakened and the sum is
    // exact.
    camera.AddShake({0, 0, 0}, {1, 0, 0});
    camera.AddShake({0, 0, 0}, {0, 2, 0});
    EXPECT_EQ(camera.Shake(), Vector3(1, 2, 0));
    camera.SetShake({0, 0, 3});
    EXPECT_EQ(camera.Shake(), Vector3(0, 0, 3));
}

TEST(CameraView, PutsTheCameraAtTheOriginLookingAlongZ) {
    WorldCamera camera;
    camera.Reset();
    I3D::Vector3 eye = I3D::TransformCoord(camera.Position(), camera.ViewMatrix());
    EXPECT_NEAR(I3D::Length(eye), 0, 1e-3f);
    // The field centre lies ahead and below: pitch pi/5 looks down.
    I3D::Vector3 centre = I3D::TransformCoord({0, 0, 0}, camera.ViewMatrix());
    // From the start position the centre lies pi / 4 below the horizon. The camera itself looks
    // down by pi / 5, so the centre appears pi / 4 - pi / 5, about 0.157 radians, under the middle
    // of the view.
    EXPECT_GT(centre.z, 0);
    EXPECT_NEAR(std::atan2(-centre.y, centre.z), 0.785398f - 0.628319f, 1e-3f);
}

}  // namespace
