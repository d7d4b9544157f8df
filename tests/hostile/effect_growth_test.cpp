// An effect type whose file makes it live for ever (LifeTime=1e30), spawned
// every frame as trails and dust are: the world's list of effects stops
// growing once the first spawns reach the bounded life.

#include <gtest/gtest.h>

#include "engine/effects/particle_effect_type.h"
#include "game/missions/support/scratch_folder.h"
#include "game/units/frame_context.h"
#include "game/units/spawn_interface.h"
#include "game/world/world.h"

namespace {

TEST(EffectGrowth, EffectsThatWouldLiveForEverAreBounded) {
    korvex_test::ScratchFolder folder;
    folder.Write("Libs/ParticleEffects.ini", "[Forever]\nID=1\nLifeTime=1e30\n");
    folder.Write("Libs/Tanks.ini", "");
    folder.Write("Libs/Projectiles.ini", "");
    korvex_test::WorkingDirectory here(folder.Path());
    IGAME::World world;
    world.Create(IGAME::WorldDesc());

    constexpr float kStep = 0.1f;  // game seconds per frame
    const int bound = int(I3D::ParticleEffectLibrary::kMaxLifeTime / kStep) + 2;
    IGAME::FrameContext frame;
    int32_t atBound = 0;
    for (int i = 0; i < 3 * bound; ++i) {
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnParticleEffect;
        r.type = 1;
        world.Spawn().ISpawn(r);
        frame.dt = 0.05f;
        frame.now += kStep;
        world.Physics(frame);
        if (i == bound) atBound = world.ParticleEffects().Count();
        ASSERT_LE(world.ParticleEffects().Count(), bound) << "frame " << i;
    }
    EXPECT_GT(atBound, bound / 2);
    EXPECT_LE(world.ParticleEffects().Count(), atBound);
}

}  // namespace
