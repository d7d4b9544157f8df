#include "engine/core/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace I3D;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(Matrix, ProductsApplyLeftToRight) {
    // Scale then translate: (1, 2, 3) * S(2) = (2, 4, 6), then + (10, 0, 0).
    Matrix4 m = Matrix4::Scaling(2, 2, 2) * Matrix4::Translation(10, 0, 0);
    ExpectNear(TransformCoord({1, 2, 3}, m), {12, 4, 6});
    // The other order translates first.
    Matrix4 n = Matrix4::Translation(10, 0, 0) * Matrix4::Scaling(2, 2, 2);
    ExpectNear(TransformCoord({1, 2, 3}, n), {22, 4, 6});
}

TEST(Matrix, RotationsFollowTheWorldConventions) {
    const float half = 3.14159265f / 2;
    // Heading pi/2 turns +z into +x.
    ExpectNear(TransformNormal({0, 0, 1}, Matrix4::RotationY(half)), {1, 0, 0});
    // RotZ: x' = x cos - y sin, y' = x sin + y cos.
    ExpectNear(TransformNormal({1, 0, 0}, Matrix4::RotationZ(half)), {0, 1, 0});
    // RotX rows (1,0,0), (0,c,s), (0,-s,c): +y goes to +z.
    ExpectNear(TransformNormal({0, 1, 0}, Matrix4::RotationX(half)), {0, 0, 1});
}

TEST(Matrix, PointTransformDividesByWUnlessZero) {
    // The game's base projection: rows (4.545, 0, 0, 0), (0, 6.06, 0, 0),
    // (0, 0, 1.667, 1.667), (0, 0, 0, 30).
    Matrix4 m1 = Matrix4::Identity();
    m1.m[2][3] = 1;
    m1.m[3][3] = 30;
    Matrix4 proj = Matrix4::Diagonal(4.5454545f, 6.0606060f, 1.6666666f, 1) * m1;
    EXPECT_NEAR(proj.m[2][3], 1.6666666f, 1e-6);
    EXPECT_NEAR(proj.m[3][3], 30, 1e-6);
    Vector4 raw = Transform({1, 1, 10}, proj);
    EXPECT_NEAR(raw.w, 10 * 1.6666666f + 30, 1e-4);
    ExpectNear(TransformCoord({1, 1, 10}, proj),
               {4.5454545f / raw.w, 6.0606060f / raw.w, 16.666666f / raw.w});
    Matrix4 flat;  // all zero: w = 0 leaves the undivided result
    flat.m[3][0] = 5;
    ExpectNear(TransformCoord({1, 2, 3}, flat), {5, 0, 0});
}

TEST(Matrix, InverseUndoesTheTransform) {
    Matrix4 m = Matrix4::RotationY(0.7f) * Matrix4::RotationX(-0.3f) *
                Matrix4::Translation(3, -4, 5) * Matrix4::Scaling(2, 1, 0.5f);
    Matrix4 inv;
    ASSERT_TRUE(m.Inverse(inv));
    ExpectNear(TransformCoord(TransformCoord({1, 2, 3}, m), inv), {1, 2, 3}, 1e-4f);
    Matrix4 singular;
    EXPECT_FALSE(singular.Inverse(inv));
}

TEST(Vector, NormalizeCrossAndZero) {
    ExpectNear(Normalize({3, 0, 4}), {0.6f, 0, 0.8f});
    EXPECT_EQ(Normalize({0, 0, 0}), Vector3(0, 0, 0));
    ExpectNear(Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    EXPECT_FLOAT_EQ(Dot({1, 2, 3}, {4, 5, 6}), 32);
}
