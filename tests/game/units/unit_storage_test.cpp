#include "game/units/unit_storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/units/tank.h"

namespace korvex_test {
namespace {

using IGAME::UnitStorage;

TEST(UnitStorage, TakesTheLowestFreeSlotOfTheFirstBlockWithOne) {
    UnitStorage storage(sizeof(IGAME::Tank));
    const size_t perBlock = storage.SlotsInFirstBlock();
    ASSERT_GT(perBlock, 2u);
    ASSERT_GT(storage.SlotsPerBlock(), perBlock);
    std::vector<char*> slots;
    for (size_t i = 0; i < perBlock + 2; ++i) {
        auto* slot = static_cast<char*>(storage.Take());
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % 64, 0u) << i;
        // Each slot holds a whole unit without touching its neighbours.
        std::memset(slot, int(i & 0xFF), sizeof(IGAME::Tank));
        slots.push_back(slot);
    }
    EXPECT_EQ(storage.Blocks(), 2u);
    for (size_t i = 0; i + 1 < perBlock; ++i)
        EXPECT_EQ(slots[i + 1] - slots[i], slots[1] - slots[0]) << i;
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i][sizeof(IGAME::Tank) - 1], char(i & 0xFF)) << i;

    // Freed slots of the first block come back lowest first, before the
    // second block's free ones.
    storage.Give(slots[5]);
    storage.Give(slots[2]);
    EXPECT_EQ(storage.Take(), slots[2]);
    EXPECT_EQ(storage.Take(), slots[5]);
    EXPECT_EQ(storage.Take(), slots[perBlock + 1] + (slots[1] - slots[0]));
    EXPECT_EQ(storage.Live(), perBlock + 3);
}

TEST(UnitStorage, EveryBlockGoesBackWithTheLastUnit) {
    UnitStorage storage(sizeof(IGAME::Tank));
    std::vector<void*> slots;
    // The first block is the small one; the second holds a whole block's.
    const size_t twoBlocks = storage.SlotsInFirstBlock() + storage.SlotsPerBlock();
    for (size_t i = 0; i < twoBlocks + 1; ++i) slots.push_back(storage.Take());
    EXPECT_EQ(storage.Blocks(), 3u);
    for (size_t i = 0; i + 1 < slots.size(); ++i) storage.Give(slots[i]);
    EXPECT_EQ(storage.Blocks(), 3u);
    storage.Give(slots.back());
    EXPECT_EQ(storage.Live(), 0u);
    EXPECT_EQ(storage.Blocks(), 0u);
    // And a new unit starts a block again.
    void* again = storage.Take();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(storage.Blocks(), 1u);
    storage.Give(again);
}

}  // namespace
}  // namespace korvex_test
