/*
 * Checks the waving water quad: the height formula, the corners and texture coordinates, the draw
 * it issues and how it follows the game clock. Build sets the corners from the bounds, and Render
 * then works out their heights for the clock's current time, fills the vertex buffer and draws.
 * Corner heights therefore have to be read after a Render. Because a height depends only on
 * position, base level and time, planes built separately still fit together.
 */
#include "engine/scene/water_plane.h"

#include <gtest/gtest.h>

#include "engine/platform/d3d/headless_device.h"
#include "engine/resources/game_timer.h"
#include "engine/scene/scene_clock.h"
#include "engine/scene/support/scene_device.h"

namespace I3D {
namespace {

using namespace testing;

TEST(WaterPlaneTest, WaveHeights) {
    // At time 0 the height is the base plus cos(pi * (x + z) / 256). The origin gives 1 - 19 =
    // -18, and 100 + 156 = 256 gives cos(pi) - 19 = -20.
    EXPECT_FLOAT_EQ(WaterPlane::WaveHeight(0, 0, -19, 0), -18.0f);
    EXPECT_NEAR(WaterPlane::WaveHeight(100, 156, -19, 0), -20.0f, 1e-5f);
    for (float now : {0.0f, 1.3f, 7.0f}) {
        // The wave repeats every 512.
        EXPECT_NEAR(WaterPlane::WaveHeight(30, 40, -19, now),
                    WaterPlane::WaveHeight(30 + 512, 40, -19, now), 1e-4f);
    }
}

TEST(WaterPlaneTest, QuadMapsTheWholeBitmapOnce) {
    SceneDataFolder folder;
    SceneDevice device;
    WaterPlane water;
    water.Build(&device.Context(), Bounds{0, 256, -5, 5, 512, 768}, -19);
    EXPECT_NE(water.textures[0], nullptr);
    EXPECT_EQ(water.textures[0], water.textures[2]);
    // Each row is x, z, u, v. The bounds list x, then y, then z as lower and upper limit, and v is
    // 0 at the far edge z = 768 and 1 at z = 512.
    const float expected[4][4] = {
        {0, 768, 0, 0}, {0, 512, 0, 1}, {256, 512, 1, 1}, {256, 768, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(water.Corner(i).x, expected[i][0]);
        EXPECT_EQ(water.Corner(i).z, expected[i][1]);
        EXPECT_EQ(water.Corner(i).u, expected[i][2]);
        EXPECT_EQ(water.Corner(i).v, expected[i][3]);
        EXPECT_EQ(water.Corner(i).colour, 0xFFFFFFFFu);
    }
    EXPECT_EQ(water.Mesh().vertexBuffer, nullptr);  // made at the first draw
    ASSERT_EQ(water.Mesh().indices.Count(), 6);

    HeadlessRecord* record = HeadlessRecordOf(device.Device());
    // Clears what earlier calls logged, so that the single draw expected below is the one from
    // Render.
    record->ClearLog();
    water.Render(&device.Context());
    ASSERT_EQ(record->draws.size(), 1u);
    const HeadlessDraw& draw = record->draws[0];
    EXPECT_EQ(draw.stride, 32u);
    EXPECT_EQ(draw.state.fvf, 0x142u);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.state.RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_EQ(draw.state.RenderState(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(draw.textures[0], water.textures[0]);
    // At game time 0 the corner with x + z = 768 lies at cos(3 pi) - 19.
    BYTE* data = nullptr;
    // Mesh() gives read-only access, while Lock is not a const method. Offset 0 and size 0 lock
    // the whole buffer; vertex 0 is the corner (0, 768).
    ASSERT_EQ(const_cast<IDirect3DVertexBuffer8*>(water.Mesh().vertexBuffer)->Lock(0, 0, &data, 0),
              D3D_OK);
    EXPECT_NEAR(reinterpret_cast<const ColouredVertex*>(data)[0].y, -20.0f, 1e-4f);
    water.Mesh().vertexBuffer->Unlock();
    // Afterwards lighting is back on and blending off.
    DWORD lighting = 0, blending = 1;
    device.Device()->GetRenderState(D3DRS_LIGHTING, &lighting);
    device.Device()->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(lighting, DWORD(TRUE));
    EXPECT_EQ(blending, DWORD(FALSE));
}

TEST(WaterPlaneTest, NeighbouringPlanesMeetAtTheirSharedCorners) {
    SceneDataFolder folder;
    SceneDevice device;
    GameTimer clock;
    RenderContext context = device.Context();
    context.clock = &clock;
    WaterPlane left, right, below;
    left.Build(&context, Bounds{0, 256, -5, 5, 0, 256}, -19);
    right.Build(&context, Bounds{256, 512, -5, 5, 0, 256}, -19);
    below.Build(&context, Bounds{0, 256, -5, 5, -256, 0}, -19);
    for (float t : {0.0f, 0.7f, 3.25f}) {
        // The context holds a pointer to the clock, so a new time takes effect at the next Render
        // without building the planes again.
        clock.now = t;
        left.Render(&context);
        right.Render(&context);
        below.Render(&context);
        // Every corner one plane has in common with another lies at the same
        // point, so the quads meet without a seam; some corners must differ
        // in height, or the test would pass for a flat sea.
        int shared = 0;
        bool waving = false;
        for (const WaterPlane* other : {&right, &below})
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    const ColouredVertex& a = left.Corner(i);
                    const ColouredVertex& b = other->Corner(j);
                    waving |= a.y != left.Corner(0).y;
                    // Exact comparison works because the corners are whole numbers taken from the
                    // bounds. At time 0 the corners of left have x + z of 0, 256, 256 and 512, so
                    // their heights differ.
                    if (a.x != b.x || a.z != b.z) continue;
                    ++shared;
                    EXPECT_EQ(a.y, b.y) << "t " << t << " at " << a.x << ", " << a.z;
                }
        // Left has two corners in common with right and two with below. The point (256, 0) belongs
        // to both pairs and is counted twice.
        EXPECT_EQ(shared, 4);
        EXPECT_TRUE(waving);
    }
}

TEST(WaterPlaneTest, WavesFollowTheGameClock) {
    SceneDataFolder folder;
    SceneDevice device;
    WaterPlane water;
    water.Build(&device.Context(), Bounds{0, 256, -5, 5, 0, 256}, -19);
    GameTimer clock;
    clock.now = 1.5f;
    RenderContext context = device.Context();
    context.clock = &clock;
    water.Render(&context);
    // Corner 1 is the one at the lower x and lower z, here the origin.
    EXPECT_FLOAT_EQ(water.Corner(1).y, WaterPlane::WaveHeight(0, 0, -19, 1.5f));
    context.clock = nullptr;  // without a clock the time stands at 0
    water.Render(&context);
    EXPECT_FLOAT_EQ(water.Corner(1).y, -18.0f);
}

}  // namespace
}  // namespace I3D
