/*
 * Checks the ribbons drawn over the terrain as lines, from their vertices to the draws they cause.
 * A description ties a line to a terrain, a renderer and a context; Create builds the mesh from it
 * and enters the line in the renderer's list, which Render then draws. Several tests follow that
 * list as lines are recreated or destroyed. The last tests cover the grid, which outlines the
 * terrain's tiles with such lines and colours them by ground cost.
 */
#include "engine/scene/terrain_line.h"

#include <gtest/gtest.h>

#include "engine/platform/d3d/headless_device.h"
#include "engine/scene/support/scene_device.h"
#include "engine/scene/support/scene_fixtures.h"
#include "engine/scene/terrain.h"

namespace I3D {
namespace {

using namespace testing;

// Members are destroyed in reverse order, so the renderer goes before the device and the terrain.
// Lines local to a test body are gone before any of them.
class TerrainLineTest : public ::testing::Test {
  protected:
    TerrainLineTest() { CreateMissionLikeTerrain(terrain_); }
    TerrainLineDesc Desc(float x1, float z1, float x2, float z2) {
        TerrainLineDesc d;
        d.terrain = &terrain_;
        d.renderer = &renderer_;
        d.context = &device_.Context();
        d.x1 = x1, d.z1 = z1, d.x2 = x2, d.z2 = z2;
        return d;
    }
    Terrain terrain_;
    SceneDevice device_;
    TerrainLineRenderer renderer_;
};

TEST_F(TerrainLineTest, OneSegmentPerThirtyTwoUnits) {
    // A segment is two triangles, or six vertices. Length 100 gives 100 / 32 = 3 whole segments
    // and 18 vertices, 64 gives 2 and 12, while 20 and 0 still get one segment.
    const std::pair<float, int> cases[] = {{100, 18}, {20, 6}, {64, 12}, {0, 6}};
    for (auto [length, vertices] : cases) {
        TerrainLine line;
        line.Create(Desc(10, 20, 10 + length, 20));
        EXPECT_EQ(line.Mesh().vertices.Count(), vertices) << length;
    }
}

TEST_F(TerrainLineTest, RibbonLiesOneUnitAboveTheGround) {
    TerrainLine line;
    line.Create(Desc(0, 0, 0, 10));
    const auto& v = line.Mesh().vertices;
    // The line runs along z, so its width shows in x: one unit to each side of the centre.
    EXPECT_FLOAT_EQ(v[0].x, -1);
    EXPECT_FLOAT_EQ(v[0].z, 0);
    EXPECT_FLOAT_EQ(v[1].x, 1);
    for (int i = 0; i < v.Count(); ++i) {
        EXPECT_FLOAT_EQ(v[i].y, terrain_.GetHeight(v[i].x, v[i].z) + 1.0f);
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
    }
    TerrainLine point;
    // Equal end points give no direction to widen along, so all vertices must fall on the point
    // itself rather than become NaN.
    point.Create(Desc(5, 5, 5, 5));
    for (int i = 0; i < point.Mesh().vertices.Count(); ++i) {
        EXPECT_EQ(point.Mesh().vertices[i].x, 5);
        EXPECT_EQ(point.Mesh().vertices[i].z, 5);
    }
}

TEST_F(TerrainLineTest, RecreatingMovesTheLineToTheEndOfTheList) {
    TerrainLine a, b;
    a.Create(Desc(0, 0, 10, 0));
    b.Create(Desc(0, 0, 10, 10));
    // Creating a line again must replace its old entry, so the count stays 2 and b moves to the
    // front.
    a.Create(Desc(0, 0, 20, 0));
    ASSERT_EQ(renderer_.Lines().Count(), 2);
    EXPECT_EQ(renderer_.Lines()[0], &b);
    EXPECT_EQ(renderer_.Lines()[1], &a);
}

TEST_F(TerrainLineTest, RendererDrawsUnlitUntexturedTriangleLists) {
    TerrainLine a;
    a.Create(Desc(0, 0, 100, 0));
    HeadlessRecord* record = HeadlessRecordOf(device_.Device());
    // Clearing the log leaves just what Render does to be counted below.
    record->ClearLog();
    renderer_.Render(&device_.Context());
    ASSERT_EQ(record->draws.size(), 1u);
    EXPECT_FALSE(record->draws[0].indexed);
    // 100 units make 3 segments of 2 triangles.
    EXPECT_EQ(record->draws[0].primitiveCount, 6u);
    EXPECT_EQ(record->draws[0].stride, 32u);
    EXPECT_EQ(record->draws[0].textures[0], nullptr);
    EXPECT_EQ(record->draws[0].state.RenderState(D3DRS_LIGHTING), DWORD(FALSE));
}

TEST_F(TerrainLineTest, Init3DUploadsOnlyWhenFull) {
    TerrainLine a;
    a.Create(Desc(0, 0, 100, 0));
    const IDirect3DVertexBuffer8* before = a.Mesh().vertexBuffer;
    // Without the full flag the buffer pointer must stay as it was, whether or not one exists yet.
    renderer_.Init3D(&device_.Context(), false);
    EXPECT_EQ(a.Mesh().vertexBuffer, before);
    renderer_.Init3D(&device_.Context(), true);
    EXPECT_NE(a.Mesh().vertexBuffer, nullptr);
}

TEST_F(TerrainLineTest, EitherMayBeDestroyedFirst) {
    auto renderer = std::make_unique<TerrainLineRenderer>();
    auto line = std::make_unique<TerrainLine>();
    TerrainLineDesc d = Desc(0, 0, 10, 0);
    d.renderer = renderer.get();
    line->Create(d);
    renderer.reset();  // detaches the line
    line.reset();      // and the line must not touch the renderer again
    TerrainLine other;
    other.Create(Desc(0, 0, 10, 0));
    {
        TerrainLine temporary;
        temporary.Create(Desc(0, 5, 10, 5));
        // The list holds other and temporary here; leaving the scope must take temporary out
        // again.
        EXPECT_EQ(renderer_.Lines().Count(), 2);
    }
    EXPECT_EQ(renderer_.Lines().Count(), 1);
}

TEST_F(TerrainLineTest, NonFiniteLengthGivesOneSegment) {
    TerrainLine line;
    // NaN compares false with everything, so a segment count derived from it needs its own
    // fallback to one.
    line.Create(Desc(0, 0, NAN, 0));
    EXPECT_EQ(line.Mesh().vertices.Count(), 6);
    // 3e38 still fits a float but its square does not, so a length computed from squares becomes
    // infinite.
    line.Create(Desc(0, 0, 3e38f, 0));
    EXPECT_EQ(line.Mesh().vertices.Count(), 6);
}

TEST(TerrainLineGridTest, CostColours) {
    // Colours are ARGB and run from green through yellow at one half to red at full cost.
    EXPECT_EQ(TerrainLineGrid::CostColour(0), 0xFF00FF00u);
    EXPECT_EQ(TerrainLineGrid::CostColour(0.5f), 0xFFFFFF00u);
    EXPECT_EQ(TerrainLineGrid::CostColour(1), 0xFFFF0000u);
}

TEST(TerrainLineGridTest, FourLinesOutlineEveryTile) {
    Terrain terrain;
    CreateMissionLikeTerrain(terrain);
    SceneDevice device;
    TerrainLineRenderer renderer;
    // Declared after the renderer, so the grid and its lines are destroyed while the renderer
    // still exists.
    TerrainLineGrid grid;
    grid.Create(&device.Context(), &terrain, &renderer);
    ASSERT_EQ(grid.LineCount(), 64 * 64 * 4);
    EXPECT_EQ(renderer.Lines().Count(), 64 * 64 * 4);
    // Tile (10, 20): its first line runs along x = X(10.4) from Z(19.6) to Z(20.4).
    const TerrainLine& first = grid.Lines()[4 * (64 * 20 + 10)];
    // Tiles are 2048 / 64 = 32 units apart and lines lie 0.4 tile from the tile's point. Here x is
    // -691.2 and z runs from -396.8 to -371.2.
    EXPECT_FLOAT_EQ(first.Desc().x1, (10.4f / 64 - 0.5f) * 2048);
    EXPECT_FLOAT_EQ(first.Desc().z1, (19.6f / 64 - 0.5f) * 2048);
    EXPECT_FLOAT_EQ(first.Desc().z2, (20.4f / 64 - 0.5f) * 2048);
    EXPECT_EQ(first.Mesh().vertices.Count(), 6);  // 25.6 units: one segment
    // The cost is taken at the tile's own point, (-704, -384), not on the line.
    EXPECT_EQ(first.Desc().colour, TerrainLineGrid::CostColour(terrain.GetGroundCost(
                                       (10.0f / 64 - 0.5f) * 2048, (20.0f / 64 - 0.5f) * 2048)));
}

}  // namespace
}  // namespace I3D
