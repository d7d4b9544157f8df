/*
 * Checks the matrix and vector maths in two ways. The first tests use small hand-worked inputs to
 * fix the conventions: vectors are rows, a product applies its left factor first, and the
 * translation sits in row 3. The later ones run thousands of seeded random matrices through the
 * fast routines and demand the same bits as plain reference versions. The translation shortcuts
 * are compared with the general product, which is itself compared with the reference sums.
 */
#include "engine/core/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>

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
    // (1 + 10, 2, 3) = (11, 2, 3), then doubled: the offset is scaled as well.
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
    // The diagonal on the left scales the rows of m1: row 2 turns its 1 into 1.667, and row 3 is
    // multiplied by 1 and keeps its 30.
    Matrix4 proj = Matrix4::Diagonal(4.5454545f, 6.0606060f, 1.6666666f, 1) * m1;
    EXPECT_NEAR(proj.m[2][3], 1.6666666f, 1e-6);
    EXPECT_NEAR(proj.m[3][3], 30, 1e-6);
    // w = z * 1.667 + 30, about 46.67 for z = 10, and the transformed point below is divided by
    // it.
    Vector4 raw = Transform({1, 1, 10}, proj);
    EXPECT_NEAR(raw.w, 10 * 1.6666666f + 30, 1e-4);
    ExpectNear(TransformCoord({1, 1, 10}, proj),
               {4.5454545f / raw.w, 6.0606060f / raw.w, 16.666666f / raw.w});
    Matrix4 flat;  // all zero: w = 0 leaves the undivided result
    // Row 3 is added whatever the point is, so x becomes 5 while w stays 0.
    flat.m[3][0] = 5;
    ExpectNear(TransformCoord({1, 2, 3}, flat), {5, 0, 0});
}

TEST(Matrix, InverseUndoesTheTransform) {
    Matrix4 m = Matrix4::RotationY(0.7f) * Matrix4::RotationX(-0.3f) *
                Matrix4::Translation(3, -4, 5) * Matrix4::Scaling(2, 1, 0.5f);
    Matrix4 inv;
    ASSERT_TRUE(m.Inverse(inv));
    // The tolerance is wider because rounding from the inversion and two transforms adds up.
    ExpectNear(TransformCoord(TransformCoord({1, 2, 3}, m), inv), {1, 2, 3}, 1e-4f);
    // A default matrix is all zero and has no inverse.
    Matrix4 singular;
    EXPECT_FALSE(singular.Inverse(inv));
}

TEST(Vector, NormalizeCrossAndZero) {
    ExpectNear(Normalize({3, 0, 4}), {0.6f, 0, 0.8f});
    // A zero vector comes back as zero instead of being divided by its zero length.
    EXPECT_EQ(Normalize({0, 0, 0}), Vector3(0, 0, 0));
    ExpectNear(Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    EXPECT_FLOAT_EQ(Dot({1, 2, 3}, {4, 5, 6}), 32);
}

namespace {

// The textbook forms the fast ones must match to the bit.
Matrix4 ReferenceProduct(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The start at +0 and the order of k both affect the bits. Four products of -0 added
            // to +0 give +0, where adding only the products would give -0, and float sums change
            // with their order.
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// Gauss-Jordan elimination in double precision: the left half starts as m, the right half as the
// identity, and turning the left into the identity leaves the inverse on the right. It returns
// false before touching out when no usable pivot is found.
bool ReferenceInverse(const Matrix4& m, Matrix4& out) {
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m.m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // A NaN pivot fails this comparison too, so such a matrix is carried on with and not
        // reported as singular.
        if (std::fabs(a[pivot][col]) < 1e-12) return false;
        if (pivot != col)
            for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
        // Taken before the row is scaled, since the loop overwrites the pivot itself.
        double inv = 1.0 / a[col][col];
        for (int j = 0; j < 8; ++j) a[col][j] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            double f = a[r][col];
            // Skipping a zero factor shows in the bits: 0 times infinity would put a NaN into the
            // row, and subtracting -0 from -0 would give +0.
            if (f == 0) continue;
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = float(a[i][j + 4]);
    return true;
}

// Bit for bit, signed zeros included; a NaN matches any NaN (the processor
// may pick either operand's NaN whichever way round the compiler puts them).
bool SameBits(const Matrix4& a, const Matrix4& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float x = a.m[i][j], y = b.m[i][j];
            if (std::isnan(x) && std::isnan(y)) continue;
            if (std::memcmp(&x, &y, sizeof x) != 0) return false;
        }
    return true;
}

// Rotations, translations, signed zeros, ones, tiny and huge values,
// infinities and NaNs, mixed at random.
Matrix4 Awkward(std::mt19937& random) {
    static const float kSpecial[] = {0.0f,   -0.0f, 1.0f,     -1.0f, 1e-40f,
                                     -3e38f, 3e38f, INFINITY, NAN,   0.5f};
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    std::uniform_int_distribution<int> pick(0, 15);
    Matrix4 m;
    for (auto& row : m.m)
        for (float& x : row) {
            int p = pick(random);
            // Ten of the sixteen equally likely picks choose a special value and the other six
            // draw an ordinary one, so most matrices mix both.
            x = p < 10 ? kSpecial[p] : value(random);
        }
    return m;
}

}  // namespace

TEST(Matrix, ProductAndInverseGiveTheBitsOfTheTextbookSums) {
    // A fixed seed repeats the same matrices on every run with a given library, so the n printed
    // on failure identifies the case.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-4.0f, 4.0f);
    std::uniform_real_distribution<float> place(-500.0f, 500.0f);
    for (int n = 0; n < 4000; ++n) {
        Matrix4 a, b;
        if (n % 2) {
            a = Awkward(random);
            b = Awkward(random);
        } else {
            a = Matrix4::RotationY(angle(random)) * Matrix4::RotationX(angle(random)) *
                Matrix4::Translation(place(random), place(random), place(random));
            b = Matrix4::Translation(place(random), 0, -0.0f) * Matrix4::RotationZ(angle(random));
        }
        ASSERT_TRUE(SameBits(a * b, ReferenceProduct(a, b))) << n;
        // Both outputs start as b, so after a failed inversion the comparison also shows that the
        // fast version left its output untouched, as the reference does.
        Matrix4 fast = b, slow = b;
        bool fastOk = a.Inverse(fast), slowOk = ReferenceInverse(a, slow);
        ASSERT_EQ(fastOk, slowOk) << n;
        ASSERT_TRUE(SameBits(fast, slow)) << n;
    }
}

TEST(Matrix, TranslationProductsGiveTheBitsOfTheFullProducts) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> angle(-4.0f, 4.0f);
    std::uniform_real_distribution<float> place(-500.0f, 500.0f);
    static const float kSpecial[] = {0.0f, -0.0f, 1e-40f, -1e-40f, 3e38f, INFINITY, NAN};
    std::uniform_int_distribution<int> pick(0, 13);
    auto coordinate = [&] {
        int p = pick(random);
        // Seven of fourteen picks are special, so about half the coordinates are zeros, tiny, huge
        // or not finite.
        return p < 7 ? kSpecial[p] : place(random);
    };
    for (int n = 0; n < 4000; ++n) {
        // Rotations with exact zeros in them, as the unit builders pass, and
        // awkward matrices with underflowing products and entries that are
        // not finite.
        Matrix4 m = n % 2 ? Awkward(random)
                          : Matrix4::RotationY(angle(random)) * Matrix4::RotationX(angle(random));
        Vector3 p(coordinate(), coordinate(), coordinate());
        // The shortcuts must agree even where a translation's 0 entries meet infinity: 0 *
        // INFINITY is NaN in the full product, so simply dropping those terms would show here.
        ASSERT_TRUE(SameBits(TranslateThen(p, m), Matrix4::Translation(p) * m)) << n;
        ASSERT_TRUE(SameBits(ThenTranslate(m, p), m * Matrix4::Translation(p))) << n;
    }
}
