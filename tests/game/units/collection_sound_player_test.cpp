/*
 * Checks that explosion sounds of several units go through one CollectionSoundPlayer into a shared
 * SoundCollection, which keeps one entry per sound file however many units use it.
 */
#include "game/units/collection_sound_player.h"

#include <gtest/gtest.h>

#include "game/units/tank.h"
#include "support/unit_data.h"
#include "support/unit_world.h"

namespace korvex_test {
namespace {

TEST(CollectionSoundPlayer, EveryExplosionOfATypeSoundsThroughOneCollectedSound) {
    UnitWorld world{kTanksIni, kProjectilesIni};
    I3D::SoundCollection sounds;  // no device: every sound is silent
    IGAME::CollectionSoundPlayer player(sounds);
    IGAME::Tank* a = world.AddUnit(kTank, 1, 0, 0);
    IGAME::Tank* b = world.AddUnit(kTank, 2, 50, 0);
    a->create.sound = b->create.sound = &player;
    a->Damage(nullptr, 200);
    a->Damage(nullptr, 1);
    b->Damage(nullptr, 200);
    // Three Damage calls on two units of one type leave a single entry.
    EXPECT_EQ(sounds.GetSoundCount(), 1);
    EXPECT_EQ(sounds.Get("Sounds\\boom.wav", 5)->GetName(), "Sounds\\boom.wav");
}

}  // namespace
}  // namespace korvex_test
