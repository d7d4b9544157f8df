// The models the programs name themselves: the globe and its wire globe,
// the channel emblem and the four trees (origin at the foot, +y up).

#include <cmath>

#include "tools/content/mesh.h"
#include "tools/content/models.h"
#include "tools/content/tree_atlas.h"

namespace content {
namespace {

constexpr float kPi = 3.14159265f;

// UV sphere of radius 1; the seam column and the poles have their own
// vertices so that every face maps its own part of the texture.
Mesh Sphere(int slices, int stacks, const char* texture) {
    Mesh m;
    if (texture) m.texture = texture;
    auto at = [&](int i, int j) {
        const float theta = kPi * float(i) / float(stacks),
                    phi = 2 * kPi * float(j) / float(slices);
        Vertex v;
        v.p = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        v.u = float(j) / float(slices);
        v.v = float(i) / float(stacks);
        return v;
    };
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const Vertex a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            const Vec3 out = (a.p + b.p + c.p + d.p) * 0.25f;
            m.Polygon({a, b, c, d}, out);
        }
    return m;
}

// The emblem: three slanted bars over a base bar, extruded 2 deep, with the
// texture projected from the front.
Mesh Emblem() {
    Mesh m;
    m.texture = "logotexture.bmp";
    const UVMap front = [](Vertex& v, Vec3) {
        v.u = (v.p.x + 10) / 20;
        v.v = (3 - v.p.y) / 6;
    };
    auto slab = [&](float xl0, float xr0, float y0, float xl1, float xr1, float y1) {
        Hexahedron(m,
                   {Vec3{xl0, y0, -1}, Vec3{xr0, y0, -1}, Vec3{xr0, y0, 1}, Vec3{xl0, y0, 1},
                    Vec3{xl1, y1, -1}, Vec3{xr1, y1, -1}, Vec3{xr1, y1, 1}, Vec3{xl1, y1, 1}},
                   front);
    };
    slab(-10, 10, -3, -10, 10, -1.8f);
    for (int i = 0; i < 3; ++i) {
        const float x = -6.5f + float(i) * 5.0f;
        slab(x - 1.8f, x + 0.6f, -1.5f, x + 0.4f, x + 2.8f, 3);
    }
    return m;
}

Vertex At(Vec3 p, float u, float v) {
    Vertex out;
    out.p = p;
    out.u = u;
    out.v = v;
    return out;
}

// An upright textured quad through the trunk axis, turned by angle.
void Card(Mesh& m, Vec3 foot, float angle, float width, float y0, float y1, AtlasRect r, int side) {
    const Vec3 d{std::cos(angle) * width * 0.5f, 0, std::sin(angle) * width * 0.5f};
    const float u0 = float(r.x) / side, u1 = float(r.x + r.w) / side;
    const float v0 = float(r.y) / side, v1 = float(r.y + r.h) / side;
    const Vec3 bottom = foot + Vec3{0, y0, 0}, top = foot + Vec3{0, y1, 0};
    m.Polygon(
        {At(bottom - d, u0, v1), At(bottom + d, u1, v1), At(top + d, u1, v0), At(top - d, u0, v0)},
        Vec3{-d.z, 0, d.x});
}

// A flat card seen from above or below: the crown's canopy.
void Canopy(Mesh& m, float y, float half, AtlasRect r, int side) {
    const float u0 = float(r.x) / side, u1 = float(r.x + r.w) / side;
    const float v0 = float(r.y) / side, v1 = float(r.y + r.h) / side;
    m.Polygon({At({-half, y, -half}, u0, v1), At({half, y, -half}, u1, v1),
               At({half, y, half}, u1, v0), At({-half, y, half}, u0, v0)},
              Vec3{0, 1, 0});
}

// A frond from the hub outward, drooping towards its tip.
void Frond(Mesh& m, Vec3 hub, float angle, float length, float width, float droop, AtlasRect r,
           int side) {
    const Vec3 dir{std::cos(angle), 0, std::sin(angle)},
        across{-std::sin(angle), 0, std::cos(angle)};
    const Vec3 tip = hub + dir * length + Vec3{0, -droop, 0};
    const Vec3 h = across * (width * 0.5f);
    const float u0 = float(r.x) / side, u1 = float(r.x + r.w) / side;
    const float v0 = float(r.y) / side, v1 = float(r.y + r.h) / side;
    m.Polygon({At(hub - h, u0, v1), At(tip - h, u1, v1), At(tip + h, u1, v0), At(hub + h, u0, v0)},
              Vec3{0, 1, 0});
}

Mesh Broadleaf() {
    const TreeAtlas& a = TreesAtlas();
    Mesh m;
    m.texture = "trees.bmp";
    for (int k = 0; k < 2; ++k) Card(m, {}, float(k) * kPi / 2, 1.2f, 0, 6.5f, a.bark, a.side);
    for (int k = 0; k < 3; ++k) Card(m, {}, float(k) * kPi / 3, 9, 3.5f, 12.5f, a.crown, a.side);
    Canopy(m, 8.5f, 3.6f, a.crown, a.side);
    return m;
}

Mesh Palm(float height, int fronds, bool dense) {
    const TreeAtlas& a = TreesAtlas();
    Mesh m;
    m.texture = "trees.bmp";
    for (int k = 0; k < 2; ++k)
        Card(m, {}, float(k) * kPi / 2, 0.8f, 0, height, a.palmTrunk, a.side);
    const Vec3 hub{0, height, 0};
    for (int k = 0; k < fronds; ++k)
        Frond(m, hub, 2 * kPi * float(k) / float(fronds) + 0.3f, 5.0f, 2.6f, 2.8f, a.frond, a.side);
    // A fan of fronds seen from the side, so that the crown reads from low
    // cameras too, where the fronds themselves are edge-on.
    const int cards = dense ? 3 : 2;
    for (int k = 0; k < cards; ++k)
        Card(m, {}, float(k) * kPi / float(cards) + 0.4f, 6, height - 2.0f, height + 1.2f,
             a.denseCrown, a.side);
    return m;
}

Mesh Olive() {
    const OliveAtlas& a = OliveTreeAtlas();
    Mesh m;
    m.texture = "olivetree.bmp";
    for (int k = 0; k < 2; ++k)
        Card(m, {}, float(k) * kPi / 2 + 0.2f, 1.0f, 0, 3.2f, a.trunk, a.side);
    for (int k = 0; k < 3; ++k) Card(m, {}, float(k) * kPi / 3, 8, 1.8f, 8.0f, a.crown, a.side);
    Canopy(m, 5.5f, 3.2f, a.crown, a.side);
    return m;
}

void WriteSingle(PackWriter& pack, const char* file, const char* frame, Mesh mesh, bool uv = true,
                 bool open = false) {
    WriteX(pack, file, frame, {{"Body", {}, std::move(mesh)}}, uv, open);
}

}  // namespace

void WriteFixedModels(PackWriter& pack) {
    WriteSingle(pack, "Earth.x", "Globe", Sphere(32, 16, "Earth2.bmp"));
    WriteSingle(pack, "Earth_medium.x", "WireGlobe", Sphere(16, 10, nullptr), false);
    WriteSingle(pack, "logo_velmora.x", "Emblem", Emblem());
    WriteSingle(pack, "tree1.x", "Broadleaf", Broadleaf(), true, true);
    WriteSingle(pack, "palm1.x", "Palm", Palm(10, 6, false), true, true);
    WriteSingle(pack, "palm2.x", "TallPalm", Palm(13, 8, true), true, true);
    WriteSingle(pack, "olivetree.x", "Olive", Olive(), true, true);
}

}  // namespace content
