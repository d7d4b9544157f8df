// What a battle does is pinned: a fixed, seeded fight on the headless device
// with the real scene must end with the same units, shells and ground on
// every build. A change that makes the step faster must leave these
// checksums alone; one that changes them changes the game.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "game/units/projectile.h"
#include "game/units/projectile_library.h"
#include "game/world/support/seeded_battle.h"

namespace korvex_test {
namespace {

std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

struct PinnedBattle {
    const char* name;
    BattleLayout layout;
    int units;
    int steps;
    const char* checksum;
};

// Small enough for the sanitizer run; the benchmark runs 1,000 units for
// 600 steps.
const PinnedBattle kPinned[] = {
    {"front", BattleLayout::kFront, 150, 240, "7d9b675ae61ee078"},
    {"squads", BattleLayout::kSquads, 150, 240, "cd3bab8f4e99dfa6"},
};

class BattleChecksumTest : public testing::TestWithParam<PinnedBattle> {};

TEST_P(BattleChecksumTest, IsPinned) {
    const PinnedBattle& pinned = GetParam();
    SeededBattle battle(pinned.units, pinned.layout);
    ASSERT_TRUE(battle.Ok());
    bool splitShells = false;
    int mostShells = 0;
    for (int i = 0; i < pinned.steps; ++i) {
        battle.Step();
        for (const IGAME::Projectile* shell : battle.World().Projectiles())
            splitShells |= shell->Type().id == 3;
        mostShells = std::max(mostShells, int(battle.World().Projectiles().Count()));
    }
    // The fight did what the checksum is meant to cover.
    EXPECT_LT(battle.World().Tanks().Count(), pinned.units);
    EXPECT_GT(mostShells, 0);
    if (pinned.layout == BattleLayout::kSquads) {
        EXPECT_TRUE(splitShells);
    }
    EXPECT_EQ(Hex(battle.Checksum()), pinned.checksum);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BattleChecksumTest, testing::ValuesIn(kPinned),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex_test
