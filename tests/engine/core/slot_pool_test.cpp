#include "engine/core/slot_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace I3D {
namespace {

struct alignas(16) Body {
    double payload[9];
};

// Slots never overlap, keep the alignment, and a freed slot is the next one
// taken: the live objects stay packed at the front.
TEST(SlotPoolTest, TakesTheLowestFreeSlot) {
    SlotPool pool(sizeof(Body), alignof(Body));
    const size_t n = pool.SlotsPerBlock() * 2 + 3;
    std::vector<char*> slots;
    std::set<uintptr_t> seen;
    for (size_t i = 0; i < n; ++i) {
        auto* slot = static_cast<char*>(pool.Take());
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % alignof(Body), 0u);
        for (uintptr_t other : seen) {
            uintptr_t at = reinterpret_cast<uintptr_t>(slot);
            EXPECT_TRUE(at + sizeof(Body) <= other || other + sizeof(Body) <= at);
        }
        seen.insert(reinterpret_cast<uintptr_t>(slot));
        slots.push_back(slot);
    }
    EXPECT_EQ(pool.Blocks(), 3u);
    EXPECT_EQ(pool.Live(), n);

    // Freed in the second block and then the first: the first block's slot
    // comes back first, then the second's.
    pool.Give(slots[pool.SlotsPerBlock() + 5]);
    pool.Give(slots[7]);
    EXPECT_EQ(pool.Take(), slots[7]);
    EXPECT_EQ(pool.Take(), slots[pool.SlotsPerBlock() + 5]);

    // Every slot free again: only the first block stays.
    for (char* slot : slots) pool.Give(slot);
    EXPECT_EQ(pool.Live(), 0u);
    EXPECT_EQ(pool.Blocks(), 1u);
    EXPECT_EQ(pool.Take(), slots[0]);
}

// The units' kind of pool: blocks of 2 MB, a small first block, and every
// block given back with the last object. Slots hold a whole object without
// touching their neighbours, and a freed slot of the first block comes back
// before the second block's free ones.
TEST(SlotPoolTest, LargeBlocksWithASmallFirstBlockGiveEveryBlockBack) {
    struct alignas(64) Unit {
        char bytes[2240];
    };
    SlotPoolLayout layout;
    layout.blockBytes = size_t(1) << 21;
    layout.firstBlockSlots = 256;
    layout.largePagesAfterFirst = true;
    layout.keepFirstBlock = false;
    SlotPool pool(sizeof(Unit), alignof(Unit), layout);
    const size_t first = pool.SlotsInFirstBlock();
    ASSERT_EQ(first, 256u);
    ASSERT_GT(pool.SlotsPerBlock(), first);

    std::vector<char*> slots;
    for (size_t i = 0; i < first + pool.SlotsPerBlock() + 1; ++i) {
        auto* slot = static_cast<char*>(pool.Take());
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % 64, 0u) << i;
        std::memset(slot, int(i & 0xFF), sizeof(Unit));
        slots.push_back(slot);
    }
    EXPECT_EQ(pool.Blocks(), 3u);
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i][sizeof(Unit) - 1], char(i & 0xFF)) << i;

    pool.Give(slots[first + 3]);
    pool.Give(slots[5]);
    EXPECT_EQ(pool.Take(), slots[5]);
    EXPECT_EQ(pool.Take(), slots[first + 3]);

    for (char* slot : slots) pool.Give(slot);
    EXPECT_EQ(pool.Live(), 0u);
    EXPECT_EQ(pool.Blocks(), 0u);
    // And a new object starts a block again.
    void* again = pool.Take();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(pool.Blocks(), 1u);
    pool.Give(again);
}

struct Pooled : SlotPooled<Pooled> {
    virtual ~Pooled() = default;
    int value = 0;
};
struct Bigger : Pooled {
    double more[64] = {};
};

// A class that declares its pool's layout gets a pool laid out so; one that
// does not gets the default blocks.
struct LaidOut : SlotPooled<LaidOut> {
    static SlotPoolLayout PoolLayout() {
        SlotPoolLayout layout;
        layout.blockBytes = size_t(1) << 21;
        layout.firstBlockSlots = 3;
        return layout;
    }
    char bytes[640];
};
TEST(SlotPoolTest, AClassMayLayOutItsPool) {
    SlotPool& pool = SlotPoolOf<LaidOut>();
    EXPECT_EQ(pool.SlotsInFirstBlock(), 3u);
    EXPECT_GT(pool.SlotsPerBlock(), 3000u);
    std::vector<LaidOut*> objects;
    for (int i = 0; i < 4; ++i) objects.push_back(new LaidOut);
    EXPECT_EQ(pool.Blocks(), 2u);
    for (LaidOut* object : objects) delete object;
    EXPECT_EQ(SlotPoolLayoutOf<Body>().blockBytes, SlotPoolLayout{}.blockBytes);
}

// A class's objects come from its pool; a bigger derived class's from the
// heap, also when deleted through the base.
TEST(SlotPoolTest, ClassesTakeTheirObjectsFromThePool) {
    SlotPool& pool = SlotPoolOf<Pooled>();
    const size_t before = pool.Live();
    Pooled* a = new Pooled;
    Pooled* b = new Bigger;
    EXPECT_EQ(pool.Live(), before + 1);
    delete b;
    delete a;
    EXPECT_EQ(pool.Live(), before);
}

}  // namespace
}  // namespace I3D
