#pragma once
// Vectors and 4 x 4 matrices in the row-vector convention: a point p becomes
// p * M, translation sits in the fourth row, and a product A * B applies A
// first. The memory layout (row-major) is the one the device takes as is.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace I3D {

struct Vector2 {
    float x = 0, y = 0;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    bool operator==(const Vector3& o) const = default;
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Vector4& o) const = default;
};

inline float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vector3& v) {
    return std::sqrt(Dot(v, v));
}
// A zero vector stays zero.
inline Vector3 Normalize(const Vector3& v) {
    float len = Length(v);
    return len > 0 ? v * (1.0f / len) : Vector3();
}

struct Matrix4 {
    float m[4][4] = {};

    static Matrix4 Identity() {
        Matrix4 r;
        for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
        return r;
    }
    static Matrix4 Translation(float x, float y, float z) {
        Matrix4 r = Identity();
        r.m[3][0] = x;
        r.m[3][1] = y;
        r.m[3][2] = z;
        return r;
    }
    static Matrix4 Translation(const Vector3& p) { return Translation(p.x, p.y, p.z); }
    static Matrix4 Scaling(float x, float y, float z) {
        Matrix4 r;
        r.m[0][0] = x;
        r.m[1][1] = y;
        r.m[2][2] = z;
        r.m[3][3] = 1;
        return r;
    }
    // x' = x, y' = y cos a - z sin a, z' = y sin a + z cos a.
    static Matrix4 RotationX(float a) {
        Matrix4 r = Identity();
        float c = std::cos(a), s = std::sin(a);
        r.m[1][1] = c;
        r.m[1][2] = s;
        r.m[2][1] = -s;
        r.m[2][2] = c;
        return r;
    }
    // x' = x cos a + z sin a, z' = -x sin a + z cos a: heading 0 faces +z.
    static Matrix4 RotationY(float a) {
        Matrix4 r = Identity();
        float c = std::cos(a), s = std::sin(a);
        r.m[0][0] = c;
        r.m[0][2] = -s;
        r.m[2][0] = s;
        r.m[2][2] = c;
        return r;
    }
    // x' = x cos a - y sin a, y' = x sin a + y cos a.
    static Matrix4 RotationZ(float a) {
        Matrix4 r = Identity();
        float c = std::cos(a), s = std::sin(a);
        r.m[0][0] = c;
        r.m[0][1] = s;
        r.m[1][0] = -s;
        r.m[1][1] = c;
        return r;
    }
    static Matrix4 Diagonal(float a, float b, float c, float d) {
        Matrix4 r;
        r.m[0][0] = a;
        r.m[1][1] = b;
        r.m[2][2] = c;
        r.m[3][3] = d;
        return r;
    }

    // Entry (i, j) is the sum from zero of m[i][k] * b.m[k][j] for k = 0..3,
    // in that order. Row i is taken four columns at a time (m[i][k] times
    // row k of b): each column sees the same multiplications and additions
    // in the same order, so the bits are those of the entry-by-entry sum.
    Matrix4 operator*(const Matrix4& b) const {
        using Row = float __attribute__((vector_size(16)));
        Row rows[4];
        std::memcpy(rows, b.m, sizeof rows);
        Matrix4 r;
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            Row sum = Row{} + m[i][0] * rows[0];
            sum = sum + m[i][1] * rows[1];
            sum = sum + m[i][2] * rows[2];
            sum = sum + m[i][3] * rows[3];
            std::memcpy(r.m[i], &sum, sizeof sum);
        }
        return r;
    }
    Matrix4& operator*=(const Matrix4& b) {
        return *this = *this * b;
    }
    bool operator==(const Matrix4& o) const {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (m[i][j] != o.m[i][j]) return false;
        return true;
    }

    Matrix4 Transposed() const {
        Matrix4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
        return r;
    }
    // Full 4 x 4 inverse; false (and *this unchanged in out) when singular.
    bool Inverse(Matrix4& out) const;

    Vector3 Row(int i) const {
        return {m[i][0], m[i][1], m[i][2]};
    }
    void SetRow(int i, const Vector3& v, float w) {
        m[i][0] = v.x;
        m[i][1] = v.y;
        m[i][2] = v.z;
        m[i][3] = w;
    }
    const float* Data() const {
        return &m[0][0];
    }
};

// Translation(p) * m and m * Translation(p), to the bit, without the
// multiplications by the translation's zeros and ones. A product's sum
// starts at +0 and so is never -0: adding the +-0 that a zero times a
// finite entry gives leaves it as it is, and those terms can go. An entry
// that is not finite would make them NaN instead, so such a matrix takes
// the full product.
namespace matrix_rows {
using Row = float __attribute__((vector_size(16)));
using Mask = int __attribute__((vector_size(16)));

inline void Load(const Matrix4& m, Row (&rows)[4]) {
    std::memcpy(rows, m.m, sizeof rows);
}
inline Matrix4 Store(const Row (&rows)[4]) {
    Matrix4 r;
    std::memcpy(r.m, rows, sizeof rows);
    return r;
}
// A finite x times 0 is +-0, anything else NaN, which the sum keeps.
inline bool AllFinite(const Row (&rows)[4]) {
    Row z = rows[0] * 0.0f + rows[1] * 0.0f + rows[2] * 0.0f + rows[3] * 0.0f;
    Mask nan = z != z;
    uint64_t half[2];
    std::memcpy(half, &nan, sizeof half);
    return (half[0] | half[1]) == 0;
}
}  // namespace matrix_rows

// Rows 0 to 2 of the translation pick m's row of the same number (0 plus
// it); row 3 is the full sum p.x m0 + p.y m1 + p.z m2 + 1 m3, and 1 times
// an entry is the entry.
inline Matrix4 TranslateThen(const Vector3& p, const Matrix4& m) {
    using namespace matrix_rows;
    Row in[4];
    Load(m, in);
    if (!AllFinite(in)) return Matrix4::Translation(p) * m;
    Row out[4] = {Row{} + in[0], Row{} + in[1], Row{} + in[2], Row{} + p.x * in[0]};
    out[3] = out[3] + p.y * in[1];
    out[3] = out[3] + p.z * in[2];
    out[3] = out[3] + in[3];
    return Store(out);
}

// Entry (i, j) of m T for j < 3 is 0 + m[i][j] + m[i][3] p_j, and (i, 3) is
// 0 + m[i][3]; a row at a time that is 0 + row i + m[i][3] (p, 0), the
// last term adding +-0 to the fourth entry.
inline Matrix4 ThenTranslate(const Matrix4& m, const Vector3& p) {
    using namespace matrix_rows;
    Row in[4];
    Load(m, in);
    if (!AllFinite(in)) return m * Matrix4::Translation(p);
    const Row shift = {p.x, p.y, p.z, 0.0f};
    Row out[4] = {(Row{} + in[0]) + m.m[0][3] * shift, (Row{} + in[1]) + m.m[1][3] * shift,
                  (Row{} + in[2]) + m.m[2][3] * shift, (Row{} + in[3]) + m.m[3][3] * shift};
    return Store(out);
}

// p * M with w = 1, divided by the resulting w unless it is 0.
Vector3 TransformCoord(const Vector3& p, const Matrix4& mat);
// p * M with w = 1, undivided.
Vector4 Transform(const Vector3& p, const Matrix4& mat);
// Direction only: the fourth row is ignored.
Vector3 TransformNormal(const Vector3& v, const Matrix4& mat);

}  // namespace I3D
