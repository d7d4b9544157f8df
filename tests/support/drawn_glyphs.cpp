/*
 * Works out which characters the font put on the screen from the recorded vertex and index
 * buffers. DrawnGlyphs picks the draws whose first texture is a font sheet, GlyphsOf cuts each
 * into squares of six indices, and VertexOf and BytesOf read the corners back.
 */
#include "support/drawn_glyphs.h"

#include <cmath>
#include <cstring>

#include "engine/resources/model_vertex.h"

namespace KorvexTest {

namespace {

// The result always has size bytes; a null buffer or a failed lock leaves them zero, so callers
// copy from it without a check.
template <class Buffer>
std::vector<BYTE> BytesOf(const Buffer* buffer, size_t offset, size_t size) {
    std::vector<BYTE> bytes(size);
    BYTE* data = nullptr;
    auto* b = const_cast<Buffer*>(buffer);
    if (b && SUCCEEDED(b->Lock(UINT(offset), UINT(size), &data, 0)) && data) {
        std::memcpy(bytes.data(), data, size);
        b->Unlock();
    }
    return bytes;
}

I3D::ModelVertex VertexOf(const I3D::HeadlessDraw& d, uint16_t index) {
    I3D::ModelVertex v;
    // Indices count from the draw's base vertex: base 4, index 2 and a stride of 32 give byte 192.
    const size_t at = (size_t(d.state.baseVertexIndex) + index) * d.stride;
    const std::vector<BYTE> bytes = BytesOf(d.stream, at, sizeof v);
    std::memcpy(&v, bytes.data(), sizeof v);
    return v;
}

// A corner under the draw's world transform (z 0, w 1).
void Transform(const D3DMATRIX& m, float x, float y, float& outX, float& outY) {
    // Points are row vectors, so the translation is in row 3; z is 0, so row 2 drops out.
    outX = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    outY = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
}

}  // namespace

// Unfilled sheet slots are null, so a null texture must not be compared with them.
int FontSheets::SheetOf(const IDirect3DBaseTexture8* texture) const {
    for (int i = 0; i < 4; ++i)
        if (texture && texture == sheets[i]) return i;
    return -1;
}

std::vector<DrawnGlyph> GlyphsOf(const I3D::HeadlessDraw& d, int sheet) {
    std::vector<DrawnGlyph> glyphs;
    if (!d.indexed || !d.stream || !d.indexBuffer) return glyphs;
    // Three indices a triangle, two bytes each: one square is 6 indices, 12 bytes.
    const size_t count = size_t(d.primitiveCount) * 3;
    const std::vector<BYTE> bytes = BytesOf(d.indexBuffer, size_t(d.startIndex) * 2, count * 2);
    std::vector<uint16_t> indices(count);
    std::memcpy(indices.data(), bytes.data(), count * 2);
    // Each square: lower left, lower right, upper right, lower left, upper right, upper left.
    for (size_t q = 0; q + 6 <= count; q += 6) {
        const I3D::ModelVertex lowerLeft = VertexOf(d, indices[q]);
        const I3D::ModelVertex upperRight = VertexOf(d, indices[q + 2]);
        const I3D::ModelVertex upperLeft = VertexOf(d, indices[q + 5]);
        DrawnGlyph g;
        // The sheet is a grid of 8 x 8 cells, 0.125 each, and rounding absorbs float error. Sheet
        // 1 with u 0.125 and v 0 gives 64 + 0 + 1 = 65.
        const int column = int(std::lround(upperLeft.u / 0.125f));
        const int row = int(std::lround(upperLeft.v / 0.125f));
        g.code = unsigned(sheet * 64 + row * 8 + column);
        float right = 0, top = 0;
        Transform(d.state.world, lowerLeft.x, lowerLeft.y, g.left, g.bottom);
        Transform(d.state.world, upperRight.x, upperRight.y, right, top);
        g.width = right - g.left;
        g.height = top - g.bottom;
        glyphs.push_back(g);
    }
    return glyphs;
}

std::vector<DrawnGlyph> DrawnGlyphs(const std::vector<I3D::HeadlessDraw>& draws,
                                    const FontSheets& font) {
    std::vector<DrawnGlyph> glyphs;
    for (size_t i = 0; i < draws.size(); ++i) {
        const int sheet = font.SheetOf(draws[i].textures[0]);
        if (sheet < 0) continue;
        for (DrawnGlyph g : GlyphsOf(draws[i], sheet)) {
            g.draw = i;
            glyphs.push_back(g);
        }
    }
    return glyphs;
}

}  // namespace KorvexTest
