#include "engine/core/matrix.h"

#include <utility>

namespace I3D {

Vector4 Transform(const Vector3& p, const Matrix4& a) {
    const auto& m = a.m;
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2],
            p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3]};
}

Vector3 TransformCoord(const Vector3& p, const Matrix4& mat) {
    Vector4 r = Transform(p, mat);
    if (r.w != 0) return {r.x / r.w, r.y / r.w, r.z / r.w};
    return {r.x, r.y, r.z};
}

Vector3 TransformNormal(const Vector3& v, const Matrix4& a) {
    const auto& m = a.m;
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

bool Matrix4::Inverse(Matrix4& out) const {
    // Gauss-Jordan elimination with partial pivoting, in double precision,
    // over the matrix beside the identity. A row is worked on two entries at
    // a time; every entry sees the same operations in the same order as it
    // would one by one. Once column col is done, no step reads the left
    // half's columns up to col again (pivots and factors come from later
    // columns, the result from the right half), so a pair holding only such
    // columns is no longer worked on.
    using Pair = double __attribute__((vector_size(16)));
    struct Row {
        Pair pairs[4];
        double At(int j) const { return pairs[j / 2][j % 2]; }
    };
    Row a[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        a[i].pairs[0] = Pair{m[i][0], m[i][1]};
        a[i].pairs[1] = Pair{m[i][2], m[i][3]};
        a[i].pairs[2] = Pair{i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0};
        a[i].pairs[3] = Pair{i == 2 ? 1.0 : 0.0, i == 3 ? 1.0 : 0.0};
    }
#pragma GCC unroll 4
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r].At(col)) > std::fabs(a[pivot].At(col))) pivot = r;
        if (std::fabs(a[pivot].At(col)) < 1e-12) return false;
        if (pivot != col) std::swap(a[pivot], a[col]);
        double inv = 1.0 / a[col].At(col);
        const int live = (col + 1) / 2;
#pragma GCC unroll 4
        for (int j = live; j < 4; ++j) a[col].pairs[j] *= inv;
#pragma GCC unroll 4
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            double f = a[r].At(col);
            if (f == 0) continue;
#pragma GCC unroll 4
            for (int j = live; j < 4; ++j) a[r].pairs[j] -= f * a[col].pairs[j];
        }
    }
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) out.m[i][j] = float(a[i].At(j + 4));
    return true;
}

}  // namespace I3D
