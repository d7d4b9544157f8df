#pragma once
// Triangle meshes built from simple solids, and their two file forms.
// Triangles are kept in the order the game's reader expects: for corners
// a, b, c the face normal (Pa - Pb) x (Pc - Pb) points out of the solid.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tools/content/unit_atlas.h"

namespace content {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float k);
Vec3 Cross(Vec3 a, Vec3 b);
float Dot(Vec3 a, Vec3 b);
float Length(Vec3 a);

struct Vertex {
    Vec3 p;
    float u = 0, v = 0;
};

// The face normal the game computes for stored corners a, b, c.
Vec3 ReaderNormal(Vec3 a, Vec3 b, Vec3 c);

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::array<int, 3>> triangles;
    std::string texture;  // file name inside Textures, empty for none

    // A flat convex polygon with its own vertices, wound so that its normal
    // agrees with outward; degenerate corners are dropped.
    void Polygon(const std::vector<Vertex>& corners, Vec3 outward);
    void Append(const Mesh& other);
    Vec3 Min() const;
    Vec3 Max() const;
};

using UVMap = std::function<void(Vertex&, Vec3 normal)>;

// Maps each face into the rectangle, projected on the face's main plane.
UVMap RectMap(UVRect rect);
UVMap SwatchMap(int swatch, int grid = 4);

// A convex solid of eight corners: 0-3 the bottom ring (-x-z, +x-z, +x+z,
// -x+z), 4-7 the top ring in the same order. Corners may coincide
// (wedges, ridges); faces that collapse are left out.
void Hexahedron(Mesh& mesh, const std::array<Vec3, 8>& c, const UVMap& map);
void Box(Mesh& mesh, Vec3 lo, Vec3 hi, const UVMap& map);
// A prism of `sides` sides between two centres, radius r0 at from and r1 at
// to (r1 = 0 makes a cone). Axis 0 = x, 1 = y, 2 = z.
void Frustum(Mesh& mesh, Vec3 from, float length, int axis, float r0, float r1, int sides,
             const UVMap& map);

std::string EncodeKxm(const Mesh& mesh);

class PackWriter;
// Models/<file>, recorded for the contact sheet as well.
void WriteKxm(PackWriter& pack, const std::string& file, const Mesh& mesh);

struct XPart {
    std::string frame;  // frame name
    Vec3 offset;        // the frame's translation
    Mesh mesh;
};
// Text .x: a root frame holding one frame per part, each with a transform
// matrix and a mesh that names the texture and carries coordinates.
std::string EncodeX(const std::string& rootFrame, const std::vector<XPart>& parts,
                    bool textureCoordinates = true);
void WriteX(PackWriter& pack, const std::string& file, const std::string& rootFrame,
            const std::vector<XPart>& parts, bool textureCoordinates = true, bool open = false);

}  // namespace content
