/*
 * Builds triangle meshes out of flat faces and prints them in two text formats. Each solid breaks
 * itself into lists of corner points; MappedFace gives those texture coordinates and passes them
 * to Mesh::Polygon, which alone decides the winding. The solids can therefore list a face's
 * corners in either direction, as long as neighbours follow each other. Triangles refer to
 * vertices by position, so code that joins meshes has to shift the indices. The two Write
 * functions encode the file and also hand a flattened copy of the same geometry to the pack for
 * the contact sheet.
 */
#include "tools/content/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/content/pack_writer.h"

namespace content {

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}

// Not normalised: its length is twice the triangle's area, which the callers use to spot collapsed
// faces. The sign is the reverse of the usual (b - a) x (c - a): corners (1,0,0), (0,0,0), (0,1,0)
// give (0,0,1).
Vec3 ReaderNormal(Vec3 a, Vec3 b, Vec3 c) {
    return Cross(a - b, c - b);
}

// Cuts the ring into a fan around its first corner, which is why the polygon has to be convex. The
// corners are copied for each face, so that neighbouring faces can hold different texture
// coordinates at the same point.
void Mesh::Polygon(const std::vector<Vertex>& corners, Vec3 outward) {
    std::vector<Vertex> ring;
    // Drops a corner that repeats the one before it; the loop after it does the same where the end
    // of the ring meets its start. A quad with two coinciding corners thus becomes a triangle.
    for (const Vertex& v : corners)
        if (ring.empty() || Length(v.p - ring.back().p) > 1e-5f) ring.push_back(v);
    while (ring.size() > 1 && Length(ring.front().p - ring.back().p) <= 1e-5f) ring.pop_back();
    if (ring.size() < 3) return;
    // Summing the whole fan gives the polygon's area vector, so one collapsed triangle in it does
    // not spoil the direction.
    Vec3 normal;
    for (size_t i = 1; i + 1 < ring.size(); ++i)
        normal = normal + ReaderNormal(ring[0].p, ring[i].p, ring[i + 1].p);
    if (Length(normal) < 1e-6f) return;
    // Reversing the ring flips the normal of every fan triangle at once, and each corner keeps its
    // own u and v.
    if (Dot(normal, outward) < 0) std::reverse(ring.begin(), ring.end());
    const int base = int(vertices.size());
    vertices.insert(vertices.end(), ring.begin(), ring.end());
    for (size_t i = 1; i + 1 < ring.size(); ++i) {
        const Vec3 n = ReaderNormal(ring[0].p, ring[i].p, ring[i + 1].p);
        // Three corners in a line make a triangle without area. Only the triangle is skipped; its
        // corners stay in vertices, so the indices counted from base remain right.
        if (Length(n) < 1e-6f) continue;
        triangles.push_back({base, base + int(i), base + int(i) + 1});
    }
}

// Indices of other are raised by the old vertex count: with 8 vertices here, its triangle 0, 1, 2
// becomes 8, 9, 10. The texture name of this mesh is kept and that of other ignored. other must be
// a different mesh, because both lists grow while it is read.
void Mesh::Append(const Mesh& other) {
    const int base = int(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (auto t : other.triangles) triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
}

// An empty mesh gives 1e9 on each axis here and -1e9 from Max, so Min lies above Max in that case.
Vec3 Mesh::Min() const {
    Vec3 m{1e9f, 1e9f, 1e9f};
    for (const Vertex& v : vertices)
        m = {std::min(m.x, v.p.x), std::min(m.y, v.p.y), std::min(m.z, v.p.z)};
    return m;
}

Vec3 Mesh::Max() const {
    Vec3 m{-1e9f, -1e9f, -1e9f};
    for (const Vertex& v : vertices)
        m = {std::max(m.x, v.p.x), std::max(m.y, v.p.y), std::max(m.z, v.p.z)};
    return m;
}

// The returned function keeps its own copy of rect. It only compares the sizes of the normal's
// components, so the normal needs neither unit length nor a settled sign.
UVMap RectMap(UVRect rect) {
    return [rect](Vertex& v, Vec3 n) {
        // The two axes of the plane the face mostly lies in; scaled so that
        // one swatch spans about four world units.
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        // Ties go to y first, then x. Height is negated for upright faces because v grows
        // downwards in the textures while y grows upwards.
        float s, t;
        if (ay >= ax && ay >= az)
            s = v.p.x, t = v.p.z;
        else if (ax >= az)
            s = v.p.z, t = -v.p.y;
        else
            s = v.p.x, t = -v.p.y;
        // Subtracting the floor keeps the fraction in range for negative positions too: s = 5
        // gives 0.25, and s = -1 gives -0.25 + 1 = 0.75.
        const float fs = s / 4.0f - std::floor(s / 4.0f), ft = t / 4.0f - std::floor(t / 4.0f);
        v.u = rect.u0 + (rect.u1 - rect.u0) * fs;
        v.v = rect.v0 + (rect.v1 - rect.v0) * ft;
    };
}

UVMap SwatchMap(int swatch, int grid) {
    return RectMap(SwatchRect(swatch, grid));
}

namespace {

// Divides by the number of points, so the list must not be empty.
Vec3 Centre(const std::vector<Vec3>& points) {
    Vec3 c;
    for (const Vec3& p : points) c = c + p;
    return c * (1.0f / float(points.size()));
}

// Face with UVs spread over the rectangle by the face's own extent, so that
// a face never wraps inside a swatch.
void MappedFace(Mesh& mesh, const std::vector<Vec3>& points, Vec3 solidCentre, const UVMap& map) {
    // This normal may still point into the solid. It serves to choose the projection and to detect
    // a collapsed face, such as one side of a wedge.
    Vec3 normal;
    for (size_t i = 1; i + 1 < points.size(); ++i)
        normal = normal + ReaderNormal(points[0], points[i], points[i + 1]);
    if (Length(normal) < 1e-6f) return;
    // In a convex solid the way from its centre to the centre of a face leads outwards, so no
    // caller has to state a direction.
    const Vec3 outward = Centre(points) - solidCentre;
    std::vector<Vertex> corners;
    for (const Vec3& p : points) {
        Vertex v{p, 0, 0};
        map(v, normal);
        corners.push_back(v);
    }
    // If the face's centre falls on the solid's centre there is no such direction; passing the
    // face's own normal then keeps the corners in the order given.
    mesh.Polygon(corners, Length(outward) > 1e-6f ? outward : normal);
}

}  // namespace

void Hexahedron(Mesh& mesh, const std::array<Vec3, 8>& c, const UVMap& map) {
    const std::vector<Vec3> all(c.begin(), c.end());
    const Vec3 centre = Centre(all);
    // Each row walks around its face from neighbour to neighbour. Direction is free, but a
    // diagonal order such as 0, 2, 1, 3 would make the face cross itself.
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& f : faces) MappedFace(mesh, {c[f[0]], c[f[1]], c[f[2]], c[f[3]]}, centre, map);
}

void Box(Mesh& mesh, Vec3 lo, Vec3 hi, const UVMap& map) {
    Hexahedron(mesh,
               {Vec3{lo.x, lo.y, lo.z}, Vec3{hi.x, lo.y, lo.z}, Vec3{hi.x, lo.y, hi.z},
                Vec3{lo.x, lo.y, hi.z}, Vec3{lo.x, hi.y, lo.z}, Vec3{hi.x, hi.y, lo.z},
                Vec3{hi.x, hi.y, hi.z}, Vec3{lo.x, hi.y, hi.z}},
               map);
}

void Frustum(Mesh& mesh, Vec3 from, float length, int axis, float r0, float r1, int sides,
             const UVMap& map) {
    // With r = 0 the angle has no effect and the result lies on the axis, which is how the centre
    // below is found.
    auto point = [&](float along, float angle, float r) {
        const float a = std::cos(angle) * r, b = std::sin(angle) * r;
        if (axis == 0) return from + Vec3{along, a, b};
        if (axis == 1) return from + Vec3{a, along, b};
        return from + Vec3{a, b, along};
    };
    const Vec3 centre = point(length * 0.5f, 0, 0);
    std::vector<Vec3> start, end;
    for (int i = 0; i < sides; ++i) {
        // The half step turns flat sides, not edges, towards the axes. With 4 sides the corners
        // sit at 45, 135, 225 and 315 degrees, so r = 1 gives an upright square reaching about
        // 0.707 each way. The radius is measured to the corners.
        const float angle = 6.2831853f * (float(i) + 0.5f) / float(sides);
        start.push_back(point(0, angle, r0));
        end.push_back(point(length, angle, r1));
    }
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        // On a cone both end points coincide, and Polygon reduces the quad to a triangle.
        MappedFace(mesh, {start[size_t(i)], start[size_t(j)], end[size_t(j)], end[size_t(i)]},
                   centre, map);
    }
    if (r0 > 0) MappedFace(mesh, start, centre, map);
    if (r1 > 0) MappedFace(mesh, end, centre, map);
}

namespace {

std::string Number(float v, int decimals) {
    // With 4 decimals the limit is 0.00005, so -0.00003 prints as 0.0000 and not as -0.0000.
    if (std::fabs(v) < 0.5f * std::pow(10.0f, float(-decimals))) v = 0;  // no "-0"
    // The largest float has 39 digits before the point; with sign, point, 6 decimals and the
    // terminator that makes exactly 48.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, double(v));
    return buffer;
}

}  // namespace

// The key of a vertex line is its index, and the triangle lines refer to it, so both sections must
// come from the same unsorted lists.
std::string EncodeKxm(const Mesh& mesh) {
    std::string out = "[Vertices]\n";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vertex& v = mesh.vertices[i];
        out += std::to_string(i) + "=" + Number(v.p.x, 4) + ", " + Number(v.p.y, 4) + ", " +
               Number(v.p.z, 4) + ", " + Number(v.u, 4) + ", " + Number(v.v, 4) + "\n";
    }
    out += "\n[Triangles]\n";
    for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        const auto& t = mesh.triangles[i];
        out += std::to_string(i) + "=" + std::to_string(t[0]) + ", " + std::to_string(t[1]) + ", " +
               std::to_string(t[2]) + "\n";
    }
    if (!mesh.texture.empty()) out += "\n[Texture]\nName=" + mesh.texture + "\n";
    return out;
}

namespace {

void XMesh(std::string& out, const std::string& name, const Mesh& mesh, bool coordinates,
           const std::string& indent) {
    out += indent + "Mesh " + name + " {\n";
    out += indent + " " + std::to_string(mesh.vertices.size()) + ";\n";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& p = mesh.vertices[i].p;
        // Each number closes with its own semicolon; a comma then separates entries and a further
        // semicolon ends the list. The other lists below follow the same pattern.
        out += indent + " " + Number(p.x, 6) + ";" + Number(p.y, 6) + ";" + Number(p.z, 6) + ";" +
               (i + 1 < mesh.vertices.size() ? ",\n" : ";\n");
    }
    out += indent + " " + std::to_string(mesh.triangles.size()) + ";\n";
    for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        // The reader takes the corners as a, c, b.
        const auto& t = mesh.triangles[i];
        // Swaps the last two corners, so 0, 1, 2 is written as 0, 2, 1 and the reader's own swap
        // restores the stored winding.
        out += indent + " 3;" + std::to_string(t[0]) + "," + std::to_string(t[2]) + "," +
               std::to_string(t[1]) + ";" + (i + 1 < mesh.triangles.size() ? ",\n" : ";\n");
    }
    if (!mesh.texture.empty()) {
        // A single material for the whole mesh: the face count has to equal the triangle count,
        // and each face then names material 0.
        out += indent + " MeshMaterialList {\n" + indent + "  1;\n" + indent + "  " +
               std::to_string(mesh.triangles.size()) + ";\n" + indent + "  ";
        for (size_t i = 0; i < mesh.triangles.size(); ++i)
            out += i + 1 < mesh.triangles.size() ? "0," : "0;;\n";
        out += indent + "  Material {\n" + indent + "   1.000000;1.000000;1.000000;1.000000;;\n" +
               indent + "   0.000000;\n" + indent + "   0.000000;0.000000;0.000000;;\n" + indent +
               "   0.000000;0.000000;0.000000;;\n" + indent + "   TextureFilename {\n" + indent +
               "    \"" + mesh.texture + "\";\n" + indent + "   }\n" + indent + "  }\n" + indent +
               " }\n";
    }
    if (coordinates) {
        out += indent + " MeshTextureCoords {\n" + indent + "  " +
               std::to_string(mesh.vertices.size()) + ";\n";
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const Vertex& v = mesh.vertices[i];
            out += indent + "  " + Number(v.u, 6) + ";" + Number(v.v, 6) + ";" +
                   (i + 1 < mesh.vertices.size() ? ",\n" : ";\n");
        }
        out += indent + " }\n";
    }
    out += indent + "}\n";
}

void Matrix(std::string& out, Vec3 t, const std::string& indent) {
    // The translation sits in the last row, as Direct3D's row vectors need it. A zero t gives the
    // identity, which EncodeX uses for the root frame.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1};
    out += indent + "FrameTransformMatrix {\n" + indent + " ";
    for (int i = 0; i < 16; ++i) out += Number(m[i], 6) + (i < 15 ? "," : ";;\n");
    out += indent + "}\n";
}

}  // namespace

std::string EncodeX(const std::string& rootFrame, const std::vector<XPart>& parts,
                    bool textureCoordinates) {
    std::string out = "xof 0303txt 0032\n";
    out += "Frame " + rootFrame + " {\n";
    Matrix(out, {}, " ");
    for (const XPart& part : parts) {
        out += " Frame " + part.frame + " {\n";
        Matrix(out, part.offset, "  ");
        XMesh(out, part.frame + "Mesh", part.mesh, textureCoordinates, "  ");
        out += " }\n";
    }
    out += "}\n";
    return out;
}

namespace {

// The sheet's triangles have no frames, so the parts are merged into one list with their offsets
// added in. The first part that names a texture supplies it for the whole model.
void Record(PackWriter& pack, const std::string& file, const std::vector<XPart>& parts, bool open) {
    SheetModel model;
    model.name = file;
    model.open = open;
    for (const XPart& part : parts) {
        if (model.texture.empty()) model.texture = part.mesh.texture;
        for (const auto& t : part.mesh.triangles) {
            SheetTriangle st;
            for (int k = 0; k < 3; ++k) {
                const Vertex& v = part.mesh.vertices[size_t(t[size_t(k)])];
                const Vec3 p = v.p + part.offset;
                st.p[k][0] = p.x, st.p[k][1] = p.y, st.p[k][2] = p.z;
                st.uv[k][0] = v.u, st.uv[k][1] = v.v;
            }
            model.triangles.push_back(st);
        }
    }
    pack.RecordModel(std::move(model));
}

}  // namespace

void WriteKxm(PackWriter& pack, const std::string& file, const Mesh& mesh) {
    pack.WriteFile("Models/" + file, EncodeKxm(mesh));
    // The part name "Body" goes no further than this call: Record does not read frame names, and
    // the file is encoded from the mesh alone.
    Record(pack, file, {{"Body", {}, mesh}}, false);
}

// textureCoordinates affects the file only; the recorded model carries u and v either way.
void WriteX(PackWriter& pack, const std::string& file, const std::string& rootFrame,
            const std::vector<XPart>& parts, bool textureCoordinates, bool open) {
    pack.WriteFile("Models/" + file, EncodeX(rootFrame, parts, textureCoordinates));
    Record(pack, file, parts, open);
}

}  // namespace content
