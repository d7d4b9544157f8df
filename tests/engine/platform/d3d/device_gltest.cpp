// The gl device drawn through the Direct3D 8 interface and read back: the
// fixed-function conventions the game relies on, pixel by pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/d3d_faults.h"
#include "engine/platform/d3d/frame_capture.h"
#include "engine/platform/support/device_contract.h"
#include "engine/platform/window/win_window.h"
#include "support/shown_device.h"

namespace {

constexpr int kW = 128, kH = 96;

struct V112 {
    float x, y, z, nx, ny, nz, u, v;
};
struct V142 {
    float x, y, z;
    D3DCOLOR colour;
    float u, v, unused[2];
};
struct V212 {
    float x, y, z, nx, ny, nz, u0, v0, u1, v1;
};

struct Rgb {
    int r, g, b;
};
Rgb RgbOf(uint32_t argb) {
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}
::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 3) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r << ", "
           << want.g << ", " << want.b << ")";
}

class GlDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        I3D::SelectPlatformBackend(I3D::PlatformBackend::Gl);
        I3D::ClearD3DTestFaults();
        ASSERT_TRUE(KorvexTest::OpenShownDevice("GlDeviceTest", kW, kH, shown));
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        Clear(0xFF000000);
    }
    void TearDown() override {
        for (auto* b : buffers) b->Release();
        for (auto* t : textures) t->Release();
        KorvexTest::CloseShownDevice("GlDeviceTest", shown);
    }

    void Clear(D3DCOLOR colour) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    }

    template <class V>
    void Draw(const std::vector<V>& vertices, DWORD fvf) {
        IDirect3DVertexBuffer8* vb = nullptr;
        ASSERT_EQ(device->CreateVertexBuffer(UINT(vertices.size() * sizeof(V)), D3DUSAGE_WRITEONLY,
                                             fvf, D3DPOOL_MANAGED, &vb),
                  D3D_OK);
        BYTE* p = nullptr;
        vb->Lock(0, 0, &p, 0);
        std::memcpy(p, vertices.data(), vertices.size() * sizeof(V));
        vb->Unlock();
        buffers.push_back(vb);
        device->SetVertexShader(fvf);
        device->SetStreamSource(0, vb, sizeof(V));
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(vertices.size() / 3)), D3D_OK);
        device->EndScene();
    }

    // Two triangles covering the NDC rectangle, at depth z.
    static std::vector<V142> Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR c) {
        V142 a{x0, y1, z, c, 0, 0, {}}, b{x1, y1, z, c, 1, 0, {}}, d{x0, y0, z, c, 0, 1, {}},
            e{x1, y0, z, c, 1, 1, {}};
        return {a, b, d, d, b, e};
    }

    IDirect3DTexture8* Texture(UINT w, UINT h, const std::vector<uint32_t>& texels) {
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DLOCKED_RECT r;
        t->LockRect(0, &r, nullptr, 0);
        std::memcpy(r.pBits, texels.data(), texels.size() * 4);
        t->UnlockRect(0);
        textures.push_back(t);
        return t;
    }

    // A 16 x 16 texture on stage 0 whose five mip levels are red, green,
    // blue, white and yellow, filtered linearly within the nearest level.
    void SetLevelColouredTexture() {
        IDirect3DTexture8* t = nullptr;
        ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t),
                  D3D_OK);
        textures.push_back(t);
        const uint32_t colours[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFFFFFF00};
        ASSERT_EQ(t->GetLevelCount(), 5u);
        for (UINT level = 0; level < 5; ++level) {
            D3DSURFACE_DESC desc;
            t->GetLevelDesc(level, &desc);
            D3DLOCKED_RECT r;
            ASSERT_EQ(t->LockRect(level, &r, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch)[x] =
                        colours[level];
            t->UnlockRect(level);
        }
        device->SetTexture(0, t);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    }

    uint32_t Pixel(float ndcX, float ndcY) {
        std::vector<uint32_t> frame;
        UINT w = 0, h = 0;
        EXPECT_TRUE(I3D::ReadBackBuffer(device, &frame, &w, &h));
        int c = std::clamp(int((ndcX + 1) / 2 * float(w)), 0, int(w) - 1);
        int r = std::clamp(int((1 - ndcY) / 2 * float(h)), 0, int(h) - 1);
        return frame[size_t(r) * w + c];
    }

    void Save(const char* name) {
        const char* dir = std::getenv("KORVEX_CAPTURE_DIR");
        if (dir) I3D::SaveBackBufferPng(device, std::string(dir) + "/" + name + ".png");
    }

    KorvexTest::ShownDevice shown;
    HWND& window = shown.window;
    IDirect3D8*& d3d = shown.d3d;
    IDirect3DDevice8*& device = shown.device;
    std::vector<IDirect3DVertexBuffer8*> buffers;
    std::vector<IDirect3DTexture8*> textures;
};

TEST_F(GlDevice, ClearUsesTheArgbColourAndIgnoresTheWriteMask) {
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    Clear(0x0040B0FF);
    EXPECT_TRUE(Near(RgbOf(Pixel(0, 0)), {0x40, 0xB0, 0xFF}, 0));
    // The frame has no alpha channel: the clear's alpha 0 cannot make it
    // see-through.
    EXPECT_EQ(Pixel(0, 0) >> 24, 0xFFu);
    // The depth was cleared too: a quad at depth 0.99 is drawn.
    Draw(Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.99f, 0xFF00FF00),
         D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_TRUE(Near(RgbOf(Pixel(0, 0)), {0, 0xFF, 0}, 0));
}

// The world's two lights and ambient 80 on a white material.
TEST_F(GlDevice, LitTriangleFollowsTheFixedFunctionFormula) {
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0x50505050);
    D3DMATERIAL8 m;
    m.Diffuse = m.Ambient = m.Specular = {1, 1, 1, 1};
    device->SetMaterial(&m);
    D3DLIGHT8 l1, l2;
    l1.Type = l2.Type = D3DLIGHT_DIRECTIONAL;
    l1.Diffuse = l1.Specular = {0.7f, 0.6f, 0.3f, 0};
    l1.Direction = {1, -0.5f, 1};
    l2.Diffuse = l2.Specular = {0.3f, 0.6f, 0.7f, 0};
    l2.Direction = {-1, -5.5f, -1};
    device->SetLight(1, &l1);
    device->SetLight(2, &l2);
    device->LightEnable(1, TRUE);
    device->LightEnable(2, TRUE);
    // A view matrix that turns the scene: lights stay in world space.
    D3DMATRIX view = D3DMATRIX::RotationY(0.7f);
    device->SetTransform(D3DTS_VIEW, &view);
    D3DMATRIX world = D3DMATRIX::RotationY(-0.7f);  // undoes the view for the positions
    device->SetTransform(D3DTS_WORLD, &world);
    I3D::Vector3 n = I3D::Normalize({0.3f, 0.8f, -0.5f});
    std::vector<V112> tri = {{-0.9f, -0.9f, 0.5f, n.x, n.y, n.z, 0, 0},
                             {0.9f, -0.9f, 0.5f, n.x, n.y, n.z, 0, 0},
                             {0.0f, 0.9f, 0.5f, n.x, n.y, n.z, 0, 0}};
    // The normal is in object space; in world space it is turned by the world matrix.
    I3D::Vector3 nw = I3D::TransformNormal(n, D3DMATRIX::RotationY(-0.7f));
    auto term = [&](const D3DLIGHT8& l, int channel) {
        I3D::Vector3 toLight = I3D::Normalize(-l.Direction);
        float d = std::max(0.0f, I3D::Dot(nw, toLight));
        const float* c = &l.Diffuse.r;
        return d * c[channel];
    };
    Rgb want;
    int* out[3] = {&want.r, &want.g, &want.b};
    for (int ch = 0; ch < 3; ++ch) {
        float v = 80.0f / 255.0f + term(l1, ch) + term(l2, ch);
        *out[ch] = int(std::lround(std::min(1.0f, v) * 255));
    }
    Draw(tri, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    Save("lit_triangle");
    EXPECT_TRUE(Near(RgbOf(Pixel(0, -0.3f)), want));
}

TEST_F(GlDevice, AlphaTestLeavesHolesWhereAlphaIsAtMostTheReference) {
    Clear(0xFF0000FF);
    device->SetTexture(0, Texture(4, 1, {0x00FF0000, 0x60FF0000, 0x61FF0000, 0xFFFF0000}));
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHAREF, 96);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    Save("alpha_test");
    EXPECT_TRUE(Near(RgbOf(Pixel(-0.75f, 0)), {0, 0, 0xFF}, 0));  // alpha 0: hole
    EXPECT_TRUE(Near(RgbOf(Pixel(-0.25f, 0)), {0, 0, 0xFF}, 0));  // alpha 96: hole
    EXPECT_TRUE(Near(RgbOf(Pixel(0.25f, 0)), {0xFF, 0, 0}, 0));   // alpha 97 stays
    EXPECT_TRUE(Near(RgbOf(Pixel(0.75f, 0)), {0xFF, 0, 0}, 0));
}

// Stage 0 takes its alpha from the texture alone: a faint vertex alpha
// does not cut a texel that is opaque.
TEST_F(GlDevice, StageZeroAlphaComesFromTheTextureOnly) {
    device->SetTexture(0, Texture(1, 1, {0xFFFFFFFF}));
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHAREF, 16);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0x0880FF80), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_TRUE(Near(RgbOf(Pixel(0, 0)), {0x80, 0xFF, 0x80}, 1));
    // Without a texture the diffuse colour and its alpha pass.
    device->SetTexture(0, nullptr);
    Clear(0xFF000000);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0x0880FF80), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_TRUE(Near(RgbOf(Pixel(0, 0)), {0, 0, 0}, 0));
}

TEST_F(GlDevice, SourceAlphaBlendMixesByTheAlpha) {
    Clear(0xFFFF0000);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0x400000FF), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // 0x40 / 255 of blue over red.
    EXPECT_TRUE(Near(RgbOf(Pixel(0, 0)), {0xBF, 0, 0x40}, 2));
}

TEST_F(GlDevice, CullClockwiseDropsClockwiseTrianglesOnScreen) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    const D3DCOLOR c = 0xFFFFFFFF;
    // Left: clockwise as seen (top, right-bottom, left-bottom). Right: counter-clockwise.
    std::vector<V142> tris = {{-0.5f, 0.5f, 0.5f, c, 0, 0, {}},  {-0.1f, -0.5f, 0.5f, c, 0, 0, {}},
                              {-0.9f, -0.5f, 0.5f, c, 0, 0, {}}, {0.5f, 0.5f, 0.5f, c, 0, 0, {}},
                              {0.1f, -0.5f, 0.5f, c, 0, 0, {}},  {0.9f, -0.5f, 0.5f, c, 0, 0, {}}};
    Draw(tris, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    Save("cull");
    EXPECT_TRUE(Near(RgbOf(Pixel(-0.5f, -0.2f)), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(RgbOf(Pixel(0.5f, -0.2f)), {0xFF, 0xFF, 0xFF}, 0));
}

TEST_F(GlDevice, WireframeDrawsOnlyTheEdges) {
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    Draw(Quad(-0.8f, -0.8f, 0.8f, 0.8f, 0.5f, 0xFFFFFFFF),
         D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    Save("wireframe");
    std::vector<uint32_t> frame;
    UINT w, h;
    I3D::ReadBackBuffer(device, &frame, &w, &h);
    int lit = 0;
    for (uint32_t p : frame) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 100);             // the edges
    EXPECT_LT(lit, int(w * h) / 8);  // but not the area
    EXPECT_TRUE(Near(RgbOf(Pixel(-0.4f, 0.2f)), {0, 0, 0}, 0));
}

// The game's projection (identity world and view): rows (4.5454545, 0, 0,
// 0), (0, 6.060606, 0, 0), (0, 0, 1.6666666, 1.6666666), (0, 0, 0, 30).
TEST_F(GlDevice, GameProjectionPutsPointsWhereTheMatrixSaysAndOrdersDepth) {
    D3DMATRIX m1 = D3DMATRIX::Identity();
    m1.m[2][3] = 1;
    m1.m[3][3] = 30;
    D3DMATRIX m2 = D3DMATRIX::Diagonal(4.5454545f, 6.0606060f, 1.6666666f, 1);
    D3DMATRIX identity = D3DMATRIX::Identity();
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->MultiplyTransform(D3DTS_PROJECTION, &m1);
    device->MultiplyTransform(D3DTS_PROJECTION, &m2);
    D3DMATRIX proj;
    device->GetTransform(D3DTS_PROJECTION, &proj);
    EXPECT_FLOAT_EQ(proj.m[2][3], 1.6666666f);
    // A small square around view point (10, 5, 60) and a bigger one behind it.
    auto square = [](float cx, float cy, float z, float r, D3DCOLOR c) {
        return Quad(cx - r, cy - r, cx + r, cy + r, z, c);
    };
    auto near = square(10, 5, 60, 2, 0xFFFF0000);
    auto far = square(10, 5, 90, 10, 0xFF00FF00);
    Draw(near, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    Draw(far, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);  // behind: hidden where they overlap
    Save("projection");
    float w = 1.6666666f * 60 + 30;
    float ndcX = 4.5454545f * 10 / w, ndcY = 6.060606f * 5 / w;
    EXPECT_TRUE(Near(RgbOf(Pixel(ndcX, ndcY)), {0xFF, 0, 0}, 0));
    float w2 = 1.6666666f * 90 + 30;
    EXPECT_TRUE(Near(RgbOf(Pixel(4.5454545f * 19 / w2, ndcY)), {0, 0xFF, 0}, 0));
}

TEST_F(GlDevice, AddSignedDetailOnStageOneBrightensAndDarkens) {
    device->SetTexture(0, Texture(1, 1, {0xFF808080}));
    device->SetTexture(1, Texture(2, 1, {0xFFC0C0C0, 0xFF404040}));
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADDSIGNED);
    // The detail coordinates (second set) cover the texture once over the
    // quad; the base coordinates are fixed at the one texel.
    std::vector<V212> q = {{-1, 1, 0.5f, 0, 0, 0, 0, 0, 0, 0},  {1, 1, 0.5f, 0, 0, 0, 0, 0, 1, 0},
                           {-1, -1, 0.5f, 0, 0, 0, 0, 0, 0, 1}, {-1, -1, 0.5f, 0, 0, 0, 0, 0, 0, 1},
                           {1, 1, 0.5f, 0, 0, 0, 0, 0, 1, 0},   {1, -1, 0.5f, 0, 0, 0, 0, 0, 1, 1}};
    Draw(q, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2);
    Save("addsigned");
    EXPECT_TRUE(Near(RgbOf(Pixel(-0.5f, 0)), {0xC0, 0xC0, 0xC0}, 2));
    EXPECT_TRUE(Near(RgbOf(Pixel(0.5f, 0)), {0x40, 0x40, 0x40}, 2));
    // Disabled again, the detail texture stays bound but has no effect.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    Draw(q, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2);
    EXPECT_TRUE(Near(RgbOf(Pixel(0.5f, 0)), {0x80, 0x80, 0x80}, 1));
}

// Modulating by the diffuse colour, drawn in turn where that colour is
// white (unlit, without vertex colours or with only white ones) and where it
// is not: each draw modulates by its own colour, whatever the draw before it
// had, and one vertex that is not white makes the draw's colour count.
TEST_F(GlDevice, ModulateTakesEachDrawsOwnDiffuseColour) {
    device->SetTexture(0, Texture(1, 1, {0xFFC08040}));
    std::vector<V112> plain;
    for (const V142& v : Quad(-1, -1, 1, 1, 0.5f, 0))
        plain.push_back({v.x, v.y, v.z, 0, 0, 0, 0, 0});
    const DWORD kPlain = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    const DWORD kColoured = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    D3DMATERIAL8 half = {};
    half.Emissive = {0.5f, 0.5f, 0.5f, 1};
    // Perspective: every point at view depth 2, so the picture is the same.
    D3DMATRIX perspective = D3DMATRIX::Identity();
    perspective.m[2][3] = 1;
    perspective.m[2][2] = 0.5f;
    perspective.m[3][3] = 0;
    D3DMATRIX pushed = D3DMATRIX::Translation(0, 0, 1.5f) * D3DMATRIX::Diagonal(2, 2, 1, 1);
    const D3DMATRIX identity = D3DMATRIX::Identity();
    // The vertex colours of a quad (0: none), one corner apart.
    struct Case {
        const char* name;
        D3DCOLOR colour, corner;
        bool lit, perspective;
        Rgb want;
    } cases[] = {
        {"white", 0, 0, false, false, {0xC0, 0x80, 0x40}},
        {"vertex colour", 0xFF808080, 0xFF808080, false, false, {0x60, 0x40, 0x20}},
        {"white again", 0, 0, false, false, {0xC0, 0x80, 0x40}},
        {"lit", 0, 0, true, false, {0x60, 0x40, 0x20}},
        {"perspective", 0, 0, false, true, {0xC0, 0x80, 0x40}},
        {"white vertex colours", 0xFFFFFFFF, 0xFFFFFFFF, false, true, {0xC0, 0x80, 0x40}},
        {"grey after white ones", 0xFF808080, 0xFF808080, false, true, {0x60, 0x40, 0x20}},
        {"one black corner", 0xFFFFFFFF, 0xFF000000, false, false, {0x60, 0x40, 0x20}},
        {"lit white vertex colours", 0xFFFFFFFF, 0xFFFFFFFF, true, false, {0x60, 0x40, 0x20}},
        {"white at last", 0, 0, false, false, {0xC0, 0x80, 0x40}},
    };
    device->SetMaterial(&half);
    for (const Case& c : cases) {
        Clear(0xFF000000);
        device->SetRenderState(D3DRS_LIGHTING, c.lit);
        device->SetTransform(D3DTS_PROJECTION, c.perspective ? &perspective : &identity);
        device->SetTransform(D3DTS_WORLD, c.perspective ? &pushed : &identity);
        if (c.colour) {
            // The corner is the last vertex (lower right), of the second
            // triangle only, and half of the colour at the point looked at.
            std::vector<V142> quad = Quad(-1, -1, 1, 1, 0.5f, c.colour);
            quad.back().colour = c.corner;
            Draw(quad, kColoured);
        } else {
            Draw(plain, kPlain);
        }
        // The pixel's centre is not exactly where the corner weighs half.
        const int tolerance = c.corner == c.colour ? 1 : 3;
        EXPECT_TRUE(Near(RgbOf(Pixel(0.5f, -0.5f)), c.want, tolerance)) << c.name;
    }
    // On stage 1 the current colour is stage 0's result, never white.
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(1, Texture(1, 1, {0xFF808080}));
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Clear(0xFF000000);
    Draw(plain, kPlain);
    EXPECT_TRUE(Near(RgbOf(Pixel(0, 0)), {0x60, 0x40, 0x20}, 1)) << "stage 1";
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

TEST_F(GlDevice, OverlaysAtDepthZeroStayVisible) {
    // Identity transforms: z 0 is the near plane; equal depths pass (LESSEQUAL).
    Draw(Quad(-1, -1, 1, 1, 0, 0xFFFF0000), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    Draw(Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, 0xFF00FF00), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    Draw(Quad(-0.2f, -0.2f, 0.2f, 0.2f, 0, 0xFF0000FF), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_TRUE(Near(RgbOf(Pixel(-0.8f, 0.8f)), {0xFF, 0, 0}, 0));
    EXPECT_TRUE(Near(RgbOf(Pixel(0.35f, 0)), {0, 0xFF, 0}, 0));
    EXPECT_TRUE(Near(RgbOf(Pixel(0, 0)), {0, 0, 0xFF}, 0));
}

TEST_F(GlDevice, IndexedDrawFetchesFromTheBaseVertex) {
    std::vector<V142> v = Quad(-1, -1, 0, 1, 0.5f, 0xFFFF0000);
    auto right = Quad(0, -1, 1, 1, 0.5f, 0xFF00FF00);
    v.insert(v.end(), right.begin(), right.end());
    IDirect3DVertexBuffer8* vb = nullptr;
    device->CreateVertexBuffer(UINT(v.size() * sizeof(V142)), 0, 0x142, D3DPOOL_MANAGED, &vb);
    buffers.push_back(vb);
    BYTE* p;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, v.data(), v.size() * sizeof(V142));
    vb->Unlock();
    IDirect3DIndexBuffer8* ib = nullptr;
    device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    ib->Lock(0, 0, &p, 0);
    const uint16_t idx[6] = {0, 1, 2, 3, 4, 5};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    device->SetVertexShader(0x142);
    device->SetStreamSource(0, vb, sizeof(V142));
    device->SetIndices(ib, 6);  // the right-hand quad
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2), D3D_OK);
    ib->Release();
    EXPECT_TRUE(Near(RgbOf(Pixel(0.5f, 0)), {0, 0xFF, 0}, 0));
    EXPECT_TRUE(Near(RgbOf(Pixel(-0.5f, 0)), {0, 0, 0}, 0));
}

// A buffer drawn again unchanged is read from a copy the driver keeps; one
// changed after that copy was made draws its new bytes, vertices and indices
// alike, and one released leaves nothing behind for the buffers after it.
TEST_F(GlDevice, BuffersChangedBetweenDrawsDrawTheirNewBytes) {
    std::vector<V142> v = Quad(-1, -1, 0, 1, 0.5f, 0xFFFF0000);
    auto right = Quad(0, -1, 1, 1, 0.5f, 0xFF00FF00);
    v.insert(v.end(), right.begin(), right.end());
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(
        device->CreateVertexBuffer(UINT(v.size() * sizeof(V142)), 0, 0x142, D3DPOOL_MANAGED, &vb),
        D3D_OK);
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    auto fill = [](auto* buffer, const void* bytes, size_t size) {
        BYTE* p = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &p, 0), D3D_OK);
        std::memcpy(p, bytes, size);
        buffer->Unlock();
    };
    const uint16_t leftQuad[6] = {0, 1, 2, 3, 4, 5}, rightQuad[6] = {6, 7, 8, 9, 10, 11};
    fill(vb, v.data(), v.size() * sizeof(V142));
    fill(ib, leftQuad, sizeof leftQuad);
    device->SetVertexShader(0x142);
    device->SetStreamSource(0, vb, sizeof(V142));
    device->SetIndices(ib, 0);
    auto drawIndexed = [&] {
        Clear(0xFF000000);
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 12, 0, 2), D3D_OK);
    };
    for (int draw = 0; draw < 3; ++draw) {
        drawIndexed();
        EXPECT_TRUE(Near(RgbOf(Pixel(-0.5f, 0)), {0xFF, 0, 0}, 0)) << draw;
        EXPECT_TRUE(Near(RgbOf(Pixel(0.5f, 0)), {0, 0, 0}, 0)) << draw;
    }
    for (int i = 0; i < 6; ++i) v[size_t(i)].colour = 0xFF0000FF;
    fill(vb, v.data(), v.size() * sizeof(V142));
    drawIndexed();
    EXPECT_TRUE(Near(RgbOf(Pixel(-0.5f, 0)), {0, 0, 0xFF}, 0));
    fill(ib, rightQuad, sizeof rightQuad);
    drawIndexed();
    EXPECT_TRUE(Near(RgbOf(Pixel(-0.5f, 0)), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(RgbOf(Pixel(0.5f, 0)), {0, 0xFF, 0}, 0));
    // Unindexed from the same buffer: both quads.
    Clear(0xFF000000);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 4), D3D_OK);
    EXPECT_TRUE(Near(RgbOf(Pixel(-0.5f, 0)), {0, 0, 0xFF}, 0));
    EXPECT_TRUE(Near(RgbOf(Pixel(0.5f, 0)), {0, 0xFF, 0}, 0));
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
    Clear(0xFF000000);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFF00), 0x142);
    EXPECT_TRUE(Near(RgbOf(Pixel(-0.5f, 0)), {0xFF, 0xFF, 0}, 0));
    EXPECT_TRUE(Near(RgbOf(Pixel(0.5f, 0)), {0xFF, 0xFF, 0}, 0));
}

// A texture whose mip levels have colours of their own, sampled from the
// nearest level: a quad that magnifies it shows level 0 (the device may
// sample such a draw as if the texture had no levels), one that shrinks it
// shows the level its size calls for, along the axis that shrinks most,
// whatever the draw before it sampled.
TEST_F(GlDevice, EachDrawSamplesTheMipLevelItsSizeCallsFor) {
    ASSERT_NO_FATAL_FAILURE(SetLevelColouredTexture());
    struct Case {
        const char* name;
        float widthPixels, heightPixels;  // the quad's size for the 16 texels
        Rgb colour;
    } cases[] = {
        {"magnified", float(kW), float(kH), {0xFF, 0, 0}},
        {"four texels a pixel", 4, 4, {0, 0, 0xFF}},
        {"1.6 texels a pixel: level 1 is nearest", 10, 10, {0, 0xFF, 0}},
        {"magnified across, two texels a pixel down", 32, 8, {0, 0xFF, 0}},
        {"magnified again", float(kW), float(kH), {0xFF, 0, 0}},
    };
    for (const Case& c : cases) {
        Clear(0xFF000000);
        const float x = c.widthPixels / kW, y = c.heightPixels / kH;
        Draw(Quad(-x, -y, x, y, 0.5f, 0xFFFFFFFF), 0x142);
        EXPECT_TRUE(Near(RgbOf(Pixel(0, 0)), c.colour, 0)) << c.name;
    }
}

// The same texture on ground seen in perspective from eye height 1: near
// the eye it is magnified (level 0), far away shrunk (at view depth 12.5 a
// pixel steps 3.2 texels in depth: level 2), and a draw whose near part
// reaches behind the eye is no different. Only the draw that stays
// magnified throughout may be sampled as if it had no levels.
TEST_F(GlDevice, PerspectiveDrawsSampleTheLevelsTheirDepthsCallFor) {
    ASSERT_NO_FATAL_FAILURE(SetLevelColouredTexture());
    // Clip w is the view depth; clip z is 0 at depth 0.5 and w at 100.
    D3DMATRIX perspective = D3DMATRIX::Identity();
    perspective.m[2][2] = 100 / 99.5f;
    perspective.m[2][3] = 1;
    perspective.m[3][2] = -0.5f * 100 / 99.5f;
    perspective.m[3][3] = 0;
    device->SetTransform(D3DTS_PROJECTION, &perspective);
    struct Case {
        const char* name;
        float nearZ, farZ;  // view depths of the ground's ends, 4 wide at height -1
        float texels;       // the texels across and along it
        float lookAtZ;      // the depth of the pixel looked at, in the middle
        Rgb colour;
    } cases[] = {
        {"near: magnified", 1, 17, 16, 1.25f, {0xFF, 0, 0}},
        {"far: shrunk", 1, 17, 16, 12.5f, {0, 0, 0xFF}},
        {"magnified throughout", 1, 2, 1, 1.9f, {0xFF, 0, 0}},
        {"from behind the eye, near", -1, 17, 18, 1.25f, {0xFF, 0, 0}},
        {"from behind the eye, far", -1, 17, 18, 12.5f, {0, 0, 0xFF}},
        {"magnified from behind the eye", -1, 2, 1, 1.9f, {0xFF, 0, 0}},
    };
    for (const Case& c : cases) {
        Clear(0xFF000000);
        const float u = c.texels / 16;
        const V142 a{-2, -1, c.nearZ, 0xFFFFFFFF, 0, 0, {}},
            b{2, -1, c.nearZ, 0xFFFFFFFF, u, 0, {}}, d{-2, -1, c.farZ, 0xFFFFFFFF, 0, u, {}},
            e{2, -1, c.farZ, 0xFFFFFFFF, u, u, {}};
        Draw(std::vector<V142>{a, b, d, d, b, e}, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        EXPECT_TRUE(Near(RgbOf(Pixel(0, -1 / c.lookAtZ)), c.colour, 0)) << c.name;
    }
    const D3DMATRIX identity = D3DMATRIX::Identity();
    device->SetTransform(D3DTS_PROJECTION, &identity);
}

TEST_F(GlDevice, TextureChangedAfterDrawingIsUploadedAtTheNextDraw) {
    IDirect3DTexture8* t = Texture(1, 1, {0xFFFF0000});
    device->SetTexture(0, t);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF), 0x142);
    EXPECT_TRUE(Near(RgbOf(Pixel(0, 0)), {0xFF, 0, 0}, 0));
    D3DLOCKED_RECT r;
    t->LockRect(0, &r, nullptr, 0);
    *static_cast<uint32_t*>(r.pBits) = 0xFF0000FF;
    t->UnlockRect(0);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF), 0x142);
    EXPECT_TRUE(Near(RgbOf(Pixel(0, 0)), {0, 0, 0xFF}, 0));
}

// Locks of some rows upload only those rows: each lands where it belongs,
// and rows locked before the next draw all arrive.
TEST_F(GlDevice, RowsLockedAfterDrawingAreUploadedInTheirPlaces) {
    IDirect3DTexture8* t = Texture(4, 4, std::vector<uint32_t>(16, 0xFFFF0000));
    device->SetTexture(0, t);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF), 0x142);
    D3DLOCKED_RECT r;
    const RECT middle = {0, 1, 4, 3};
    ASSERT_EQ(t->LockRect(0, &r, &middle, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch)[x] =
                0xFF0000FF;
    t->UnlockRect(0);
    const RECT one = {1, 3, 2, 4};
    ASSERT_EQ(t->LockRect(0, &r, &one, 0), D3D_OK);
    *static_cast<uint32_t*>(r.pBits) = 0xFF00FF00;
    t->UnlockRect(0);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF), 0x142);
    auto at = [&](int x, int y) { return RgbOf(Pixel(-0.75f + 0.5f * x, 0.75f - 0.5f * y)); };
    EXPECT_TRUE(Near(at(2, 0), {0xFF, 0, 0}, 0));
    EXPECT_TRUE(Near(at(0, 1), {0, 0, 0xFF}, 0));
    EXPECT_TRUE(Near(at(3, 2), {0, 0, 0xFF}, 0));
    EXPECT_TRUE(Near(at(0, 3), {0xFF, 0, 0}, 0));
    EXPECT_TRUE(Near(at(1, 3), {0, 0xFF, 0}, 0));
}

}  // namespace

namespace {

// A manual restart makes a new device object; textures and buffers made
// before it must still draw (they belong to no device).
TEST_F(GlDevice, ResourcesDrawOnTheDeviceThatReplacedTheirs) {
    IDirect3DTexture8* t = Texture(1, 1, {0xFF00FF00});
    device->SetTexture(0, t);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF), 0x142);  // gives it its GPU copy
    IDirect3DVertexBuffer8* vb = buffers.back();
    device->Release();
    d3d->Release();
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p;
    p.Windowed = TRUE;
    p.hDeviceWindow = window;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                &device),
              D3D_OK);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Clear(0xFF000000);
    device->SetTexture(0, t);
    device->SetVertexShader(0x142);
    device->SetStreamSource(0, vb, sizeof(V142));
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    EXPECT_TRUE(Near(RgbOf(Pixel(0, 0)), {0, 0xFF, 0}, 0));
}

}  // namespace

// The device contract holds on the gl backend too.
INSTANTIATE_TEST_SUITE_P(Gl, DeviceContract, ::testing::Values(I3D::PlatformBackend::Gl));
