/*
 * Fills the two vertex lists of the news; uploading and drawing them is left to the caller. Each
 * quad becomes two triangles of six vertices without indices, appended in table order, so a bar's
 * first vertex is its table position times six.
 */
#include "game/missions/news_intermission_quads.h"

namespace IGAME::News {

namespace {

// One quad's extent and corner colours; x always runs from -1 to 1.
struct QuadSpec {
    float bottom, top, z;
    D3DCOLOR topLeft, bottomLeft, topRight, bottomRight;
};

// The order must match NewsIntermission::BarQuad, since DrawBar finds a quad by its position:
// kTopicBar0 is 2 and starts at vertex 12. The top byte of a colour is alpha, so the first topic
// bar fades from solid at the left to nothing at the right when blended.
constexpr QuadSpec kBars[] = {
    {-0.75f, -0.6375f, 0, 0xFF800000u, 0xFF800000u, 0xFF800000u, 0xFF800000u},
    {-0.75f, -0.6375f, 0, 0xFF0000A0u, 0xFF0000A0u, 0xFF8080A0u, 0xFF8080A0u},
    {-0.6375f, -0.525f, 0, 0xFFA08000u, 0xFFA08000u, 0x00000000u, 0x00000000u},
    {-0.6375f, -0.525f, 0, 0xFF0000A0u, 0xFF0000A0u, 0x8000A0A0u, 0x800080A0u},
    {-0.75f, 0.75f, 2, 0xFFA00000u, 0xFFA00000u, 0xFFA0A000u, 0xFFA0A000u},
    {-0.75f, 0.75f, 2, 0xFF8080A0u, 0xFF8080A0u, 0x80A0D0D0u, 0x80A0D0D0u},
};

I3D::ColouredVertex Corner(float x, float y, float z, D3DCOLOR colour, float u, float v) {
    I3D::ColouredVertex c;
    c.x = x;
    c.y = y;
    c.z = z;
    c.colour = colour;
    c.u = u;
    c.v = v;
    return c;
}

// Top-left, bottom-left, top-right, then top-right, bottom-left,
// bottom-right; vBottom is the texture row of the bottom edge.
void AppendQuad(I3D::MeshBuffer<I3D::ColouredVertex>& list, const QuadSpec& q, float vBottom) {
    list.vertices.Append(Corner(-1, q.top, q.z, q.topLeft, 0, 0));
    list.vertices.Append(Corner(-1, q.bottom, q.z, q.bottomLeft, 0, vBottom));
    list.vertices.Append(Corner(1, q.top, q.z, q.topRight, 1, 0));
    list.vertices.Append(Corner(1, q.top, q.z, q.topRight, 1, 0));
    list.vertices.Append(Corner(-1, q.bottom, q.z, q.bottomLeft, 0, vBottom));
    list.vertices.Append(Corner(1, q.bottom, q.z, q.bottomRight, 1, vBottom));
}

}  // namespace

void BuildBars(I3D::MeshBuffer<I3D::ColouredVertex>& bars) {
    // Emptied first, so that building again still gives 36 vertices.
    bars.vertices.SetCount(0);
    for (const QuadSpec& q : kBars) AppendQuad(bars, q, 1);
}

void BuildOverlay(I3D::MeshBuffer<I3D::ColouredVertex>& overlay) {
    overlay.vertices.SetCount(0);
    constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
    AppendQuad(overlay, {-1, 1, 0, kWhite, kWhite, kWhite, kWhite}, 0.5f);
}

}  // namespace IGAME::News
