// Every shipped mission builds its world from the pack and its forces take
// the field as the mission start places them: ships on water, land units on
// land, airfields on dry ground, and a minute of battle stays sound.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "content/support/pack_files.h"
#include "game/missions/mission_lib.h"
#include "game/units/frame_context.h"
#include "game/units/spawn_interface.h"
#include "game/units/tank.h"
#include "game/world/world.h"

namespace {

// Terrain heights below this lie under water; y grows upward.
constexpr float kWaterLevel = -19.0f;

// The parameter is a mission's index in the library. The library is loaded once for the suite,
// while each test builds a world of its own.
class MissionWorlds : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() {
        ContentTest::WorkingDirectory here(ContentTest::RunDir());
        decals_ = new IGAME::DecalLibrary();
        lib_ = new IGAME::MissionLib();
        lib_->SetDecalLibrary(decals_);
        lib_->Create("Missions");
    }
    static void TearDownTestSuite() {
        // Deleted before the decals, to which it was given a pointer.
        delete lib_;
        delete decals_;
    }
    static IGAME::MissionLib* lib_;
    static IGAME::DecalLibrary* decals_;
    // The directory object in SetUpTestSuite ends with that function, so each test needs its own
    // while it builds a world from relative paths.
    ContentTest::WorkingDirectory here_{ContentTest::RunDir()};
};

IGAME::MissionLib* MissionWorlds::lib_ = nullptr;
IGAME::DecalLibrary* MissionWorlds::decals_ = nullptr;

TEST_P(MissionWorlds, BuildAndHoldTheirForces) {
    // Stops before the index below would run past the end, should the pack hold fewer missions
    // than the parameter range.
    ASSERT_LT(GetParam(), lib_->missions.Count());
    const IGAME::Mission& m = *lib_->missions[GetParam()];
    SCOPED_TRACE(m.fileName.c_str());
    IGAME::WorldDesc desc;
    for (int32_t i = 0; i < m.ways.Count(); ++i) desc.ways.Append(m.ways[i]);
    for (int32_t i = 0; i < m.terrainDscs.Count(); ++i) desc.terrainDescs.Append(m.terrainDscs[i]);
    for (int32_t i = 0; i < m.airfields.Count(); ++i) desc.airfields.Append(m.airfields[i]);
    for (int32_t i = 0; i < m.decals.Count(); ++i) desc.decals.Append(m.decals[i]);
    desc.seed = m.seed;
    // No scene and no render context are passed, so the world is built and run without a graphics
    // device.
    auto world = std::make_unique<IGAME::World>();
    ASSERT_NO_THROW(world->Create(desc));

    for (int32_t i = 0; i < m.airfields.Count(); ++i) {
        const IGAME::MissionAirfield& a = *m.airfields[i];
        EXPECT_GT(world->Terrain().GetHeight(a.posX, a.posZ), kWaterLevel) << a.name.c_str();
    }
    for (int32_t i = 0; i < m.objects.Count(); ++i) {
        const IGAME::MissionObject& o = m.objects[i];
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnUnit;
        r.type = o.type;
        r.owner = o.owner;
        // An ai of 1 means driving to the target and 4 flying to it; any other value starts
        // without an order.
        r.order = o.ai == 1 ? IGAME::SpawnOrderGoTo
                            : (o.ai == 4 ? IGAME::SpawnOrderFlyTo : IGAME::SpawnOrderNone);
        r.commandable = o.commandable;
        r.highlight = o.highlight;
        r.position = {o.x, world->Terrain().GetHeight(o.x, o.z), o.z};
        r.heading = o.angle;
        r.targetX = o.targetX;
        r.targetZ = o.targetZ;
        r.maxSpeed = o.maxSpeed;
        r.name = o.name;
        ASSERT_NO_THROW(world->Spawn().ISpawn(r)) << o.name.c_str();
    }
    // Must hold before the loop below, which pairs tank i with mission object i by index alone.
    ASSERT_EQ(world->Tanks().Count(), m.objects.Count());
    for (int32_t i = 0; i < world->Tanks().Count(); ++i) {
        const IGAME::Tank& t = *world->Tanks()[i];
        const IGAME::MissionObject& o = m.objects[i];
        const float ground = world->Terrain().GetHeight(o.x, o.z);
        // A ship needs ground below -22 and a land unit ground above -18, so neither starts right
        // at the shoreline. Aircraft may start over either. The height is taken at the mission's
        // position, not the tank's.
        if (t.Type().isShip) {
            EXPECT_LT(ground, kWaterLevel - 3) << o.name.c_str() << " is aground";
        } else if (!t.Type().isAirplane) {
            EXPECT_GT(ground, kWaterLevel + 1) << o.name.c_str() << " is under water";
        }
    }
    IGAME::FrameContext frame;
    // 600 steps of 0.1 make 60 of game time, the minute of battle, while the frames add up to only
    // 30.
    for (int i = 0; i < 600; ++i) {
        frame.dt = 0.05f;
        frame.now += 0.1f;  // game time runs about twice as fast as the frames
        ASSERT_NO_THROW(world->Physics(frame));
    }
    // The count is read again, since it need not be the one from the start after a battle.
    for (int32_t i = 0; i < world->Tanks().Count(); ++i) {
        const I3D::Vector3& p = world->Tanks()[i]->GetPos();
        // A position that became infinite or not a number in any step would carry on to here.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

// The upper end is excluded, so this runs missions 0 to 7.
INSTANTIATE_TEST_SUITE_P(Shipped, MissionWorlds, ::testing::Range(0, 8));

}  // namespace
