/*
 * Checks the path from a unit type's model names through UnitModelSource to the ModelCache. Model
 * files are written to a scratch folder that is also the working directory, then units are added
 * and their model pointers compared. The cache is shared by the whole process, so the fixture
 * empties it around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/exceptions.h"
#include "engine/resources/model_cache.h"
#include "game/units/tank.h"
#include "game/units/unit_model_source.h"
#include "support/unit_data.h"
#include "support/unit_world.h"

namespace korvex_test {
namespace {

constexpr const char* kTriangle =
    "[Vertices]\n0 = 0, 0, 0, 0, 0\n1 = 1, 0, 0, 1, 0\n2 = 0, 0, 1, 0, 1\n"
    "[Triangles]\n0 = 0, 1, 2\n";

class ModelCacheTest : public ::testing::Test {
  protected:
    void SetUp() override { I3D::ModelCache::Clear(); }
    void TearDown() override { I3D::ModelCache::Clear(); }
    ScratchFolder folder;
    // Declared after folder because it needs its path; destruction runs in reverse, so the old
    // directory is restored before the folder is removed.
    WorkingDirectory cwd{folder.Path()};
    I3D::RenderContext context;
};

TEST_F(ModelCacheTest, UnitsOfOneTypeShareTheirModel) {
    folder.Write("Models/tank.kxm", kTriangle);
    folder.Write("Models/turret.kxm", kTriangle);
    std::string tanks =
        "[t]\nID=1\nModel=tank.kxm\nTurretModel=turret.kxm\nHasTurret=true\nSize=5\n"
        "HitPoints=10\n"
        "[bad]\nID=2\nModel=nothing.kxm\nSize=5\nHitPoints=10\n";
    UnitWorld world{tanks, kProjectilesIni};
    IGAME::UnitModelSource source(context);
    world.models = &source;
    IGAME::Tank* a = world.AddUnit(1, 1, 0, 0);
    IGAME::Tank* b = world.AddUnit(1, 2, 50, 0);
    EXPECT_NE(a->hull.model, nullptr);
    EXPECT_EQ(a->hull.model, b->hull.model);
    EXPECT_NE(a->turret.model, a->hull.model);
    EXPECT_EQ(a->hull.texture, nullptr);  // the model names no texture
    // Two units with a hull and a turret each use four models, but only two files were loaded.
    EXPECT_EQ(I3D::ModelCache::Count(), 2);
    EXPECT_TRUE(world.renderManager.Holds(&a->hull));
    try {
        // The bad type was read without complaint; its missing file matters only once a unit is
        // made.
        world.AddUnit(2, 1, 0, 0);
        ADD_FAILURE() << "a unit without its model file was made";
    } catch (const IEX::TextException& e) {
        EXPECT_NE(std::string(e.Text()).find("nothing.kxm"), std::string::npos) << e.Text();
    }
}

}  // namespace
}  // namespace korvex_test
