// The minimap on the screen (headless device): the quad's placement and
// turn, its states, the pictures it draws from, the agreement between the
// drawn picture and the screen-to-world mapping, and the errors of its
// refresh.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/exceptions.h"
#include "engine/platform/d3d/headless_device.h"
#include "game/world/minimap.h"
#include "support/headless_device.h"
#include "tests/game/world/support/flat_terrain.h"

namespace {

using I3D::Vector3;
using IGAME::Minimap;

constexpr float kPi = std::numbers::pi_v<float>;

// Flat land whose colour map is a plain 256 x 256 picture.
class PaintedTerrain : public FlatTerrain {
  public:
    PaintedTerrain() : FlatTerrain(0) {}
    IDirect3DTexture8* GetTexture(const I3D::RenderContext& context, float, float, float,
                                  float) const override {
        // Each call makes a new texture and passes its one reference to the caller, who has to
        // release it.
        IDirect3DTexture8* t = nullptr;
        context.device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
        return t;
    }
};

class MinimapRender : public testing::Test {
  protected:
    MinimapRender() {
        context = device.Context();
        // View and projection are deliberately not the identity, so a test can tell the transforms
        // used for the quad from those set back afterwards.
        context.view = I3D::Matrix4::Translation(1, 2, 3);
        context.projection = I3D::Matrix4::Scaling(2, 3, 4);
        map.Create(&terrain, &context);
    }
    I3D::HeadlessRecord& Record() { return *I3D::HeadlessRecordOf(device.Device()); }

    // Declared first and so destroyed last, after the map that was created with this device's
    // context.
    KorvexTest::HeadlessDevice device{800, 600};
    I3D::RenderContext context;
    PaintedTerrain terrain;
    Minimap map;
};

TEST_F(MinimapRender, DrawsTheDisplayedPictureInTheUpperRightCornerAndSetsStatesBack) {
    IDirect3DDevice8* d = device.Device();
    // Rendering turns lighting off, so it has to be on beforehand for its return to be noticeable.
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    ASSERT_NE(map.Display(), nullptr);
    // A yaw of minus pi is the one at which the map stands unturned on the screen.
    map.SetView(-kPi, 0, 0);
    // Drops what was logged earlier, so that the single draw counted below is the one made by
    // Render.
    Record().ClearLog();
    map.Render(context, 1.0f);
    ASSERT_EQ(Record().draws.size(), 1u);
    const I3D::HeadlessDraw& draw = Record().draws[0];
    EXPECT_TRUE(draw.indexed);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.stride, 32u);
    EXPECT_EQ(draw.state.fvf, 0x112u);
    EXPECT_EQ(draw.textures[0], map.Display());
    EXPECT_EQ(draw.state.RenderState(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(draw.state.view, I3D::Matrix4::Identity());
    EXPECT_EQ(draw.state.projection, I3D::Matrix4::Identity());
    // Unturned it covers x 0.5667 .. 0.9 and y 0.4 .. 0.9, flattened to depth 0.
    const I3D::Matrix4& world = draw.state.world;
    // With view and projection at the identity, the world matrix alone takes the unit quad to
    // screen coordinates, which run from -1 to 1, so positive x and y mean the upper right. The
    // depth of 0.7 shows that the matrix flattens any z to 0.
    Vector3 low = I3D::TransformCoord({0, 0, 0.7f}, world);
    Vector3 high = I3D::TransformCoord({1, 1, 0.7f}, world);
    EXPECT_NEAR(low.x, 0.56666666f, 1e-5f);
    EXPECT_NEAR(low.y, 0.4f, 1e-5f);
    EXPECT_NEAR(high.x, 0.9f, 1e-5f);
    EXPECT_NEAR(high.y, 0.9f, 1e-5f);
    EXPECT_EQ(low.z, 0);

    DWORD lighting = 0;
    d->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, DWORD(TRUE));
    I3D::Matrix4 view, projection, worldAfter;
    d->GetTransform(D3DTS_VIEW, &view);
    d->GetTransform(D3DTS_PROJECTION, &projection);
    d->GetTransform(D3DTS_WORLD, &worldAfter);
    // These two return to the values in the context. The world transform does not, so whatever is
    // drawn next has to set its own.
    EXPECT_EQ(view, context.view);
    EXPECT_EQ(projection, context.projection);
    EXPECT_EQ(worldAfter, world) << "the world transform is left as drawn";
}

// What the picture shows under a screen point is what ToWorld answers for
// it, at every turn of the map; Contains holds exactly over the quad.
TEST_F(MinimapRender, ThePictureUnderAScreenPointIsTheWorldPointItStandsFor) {
    const float size = terrain.GetSize();
    for (float yaw : {-kPi, 0.0f, 0.4f, 1.3f, -2.2f}) {
        map.SetView(yaw, 0, 0);
        const I3D::Matrix4 screen = Minimap::ScreenMatrix(yaw);
        for (float qx : {0.0f, 0.1f, 0.5f, 0.8f, 1.0f}) {
            for (float qy : {0.0f, 0.3f, 0.5f, 0.95f, 1.0f}) {
                // The quad point carries texture (qx, 1 - qy): column qx * W
                // and row (1 - qy) * H of the map.
                Vector3 s = I3D::TransformCoord({qx, qy, 0}, screen);
                Vector3 w = map.ToWorld(s.x, s.y);
                // World coordinates run against the quad's: the middle, 0.5, gives 0, while 0
                // gives plus half the terrain's size and 1 gives minus half.
                EXPECT_NEAR(w.x, size * (0.5f - qx), 0.05f) << yaw << " " << qx << " " << qy;
                EXPECT_NEAR(w.z, size * (0.5f - qy), 0.05f) << yaw << " " << qx << " " << qy;
                // A point on the rim may fall on either side through rounding, so Contains is
                // required to hold only for inner points.
                EXPECT_TRUE(map.Contains(s.x, s.y) || qx == 0 || qx == 1 || qy == 0 || qy == 1);
            }
        }
        // Lies a twentieth of the quad's width beyond its edge and turns with the map, so the test
        // follows the turned quad and not an upright box around it.
        Vector3 outside = I3D::TransformCoord({1.05f, 0.5f, 0}, screen);
        EXPECT_FALSE(map.Contains(outside.x, outside.y)) << yaw;
    }
}

// A texture whose lock or unlock can be made to fail.
class FailingTexture : public IDirect3DTexture8 {
  public:
    // The texture lives on the test's stack, so references are not counted and Release must not
    // delete it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC* desc) override {
        if (failDesc) return D3DERR_INVALIDCALL;
        desc->Width = desc->Height = 4;
        desc->Format = D3DFMT_A8R8G8B8;
        return D3D_OK;
    }
    HRESULT LockRect(UINT, D3DLOCKED_RECT* locked, const RECT*, DWORD) override {
        if (failLock) return D3DERR_INVALIDCALL;
        locked->pBits = texels;
        // One row is 4 texels of 4 bytes, so the 4 rows fill the 16 texels exactly.
        locked->Pitch = 16;
        ++locks;
        return D3D_OK;
    }
    HRESULT UnlockRect(UINT) override {
        // Counted even when the call is made to fail, so the test can see that the unlock was
        // attempted.
        ++unlocks;
        return failUnlock ? D3DERR_INVALIDCALL : D3D_OK;
    }
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }

    bool failDesc = false, failLock = false, failUnlock = false;
    int locks = 0, unlocks = 0;
    uint32_t texels[16] = {};
};

struct Thrower : IGAME::MinimapObject {
    // Throws a plain int, which a handler for exception classes would miss; the refresh must still
    // unlock the texture and report a TextException.
    I3D::Vector2 GetPos2D() override { throw 7; }
    int GetSide() override { return 2; }
    int GetObjectKind() override { return 1; }
    bool IsHighlighted() override { return false; }
};

TEST_F(MinimapRender, RefreshErrorsNameTheirCauseAndTheTextureIsAlwaysUnlocked) {
    struct Case {
        bool failDesc, failLock, failUnlock, throwing;
        const char* text;
        int unlocks;
    };
    // Failures before the lock succeeds expect no unlock, and later ones expect exactly one. In
    // the last case the object throws and the unlock fails as well: the error from the object is
    // the one reported.
    const Case cases[] = {
        {true, false, false, false,
         "Minimap::ProcessTexture: Can't get description of Texture level 0", 0},
        {false, true, false, false, "Minimap::ProcessTexture can't lock texture", 0},
        {false, false, true, false, "Minimap::ProcessTexture can't unlock texture", 1},
        {false, false, false, true, "Minimap::ProcessTexture#12", 1},
        {false, false, true, true, "Minimap::ProcessTexture#12", 1},
    };
    for (const Case& c : cases) {
        FailingTexture texture;
        texture.failDesc = c.failDesc;
        texture.failLock = c.failLock;
        texture.failUnlock = c.failUnlock;
        Minimap m;
        FlatTerrain plain(0);
        m.Create(&plain);
        Thrower thrower;
        if (c.throwing) m.AddObject(&thrower);
        try {
            m.MarkDisplay(&texture, 1.0f);
            // Records the failure without leaving the test, so the counts below and the remaining
            // cases are still checked.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const IEX::TextException& e) {
            EXPECT_STREQ(e.Text(), c.text);
        }
        EXPECT_EQ(texture.unlocks, c.unlocks) << c.text;
        // Only successful locks are counted, so equal numbers mean that each lock was matched by
        // one unlock.
        EXPECT_EQ(texture.locks, c.unlocks) << c.text;
    }
}

}  // namespace
