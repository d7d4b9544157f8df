#include "engine/platform/d3d/texel_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/platform/d3d/resources.h"

namespace I3D::D3D {
namespace {

constexpr size_t kKB = 1024;

// Only power-of-two sizes from 64 KB to half a region get slots.
TEST(TexelBlocksTest, ServesLargePowerOfTwoSizesOnly) {
    struct Case {
        size_t bytes;
        bool served;
    };
    const Case cases[] = {{0, false},         {4 * kKB, false},    {32 * kKB, false},
                          {64 * kKB, true},   {96 * kKB, false},   {256 * kKB, true},
                          {1024 * kKB, true}, {2048 * kKB, false}, {SIZE_MAX, false}};
    TexelBlocks blocks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(TexelBlocks::Serves(c.bytes), c.served);
        void* block = blocks.Take(c.bytes);
        EXPECT_EQ(block != nullptr, c.served);
        if (block) {
            EXPECT_TRUE(blocks.Give(block));
        }
    }
    EXPECT_EQ(blocks.Regions(), 0u);
}

// Slots of one size fill a region before the next is mapped, never overlap
// and hold what was written; only the regions after the first of a size ask
// for large pages, and each region goes back with its last slot.
TEST(TexelBlocksTest, FillsRegionsAndGivesEachBackWithItsLastSlot) {
    TexelBlocks blocks;
    const size_t bytes = 256 * kKB;
    const size_t perRegion = TexelBlocks::kRegionBytes / bytes;
    std::vector<char*> slots;
    std::set<uintptr_t> seen;
    for (size_t i = 0; i < 2 * perRegion + 1; ++i) {
        auto* slot = static_cast<char*>(blocks.Take(bytes));
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % 64, 0u);
        EXPECT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(slot)).second);
        std::memset(slot, int(i), bytes);
        slots.push_back(slot);
        if (slots.size() == perRegion) {
            EXPECT_EQ(blocks.AdvisedRegions(), 0u);
        }
    }
    EXPECT_EQ(blocks.Regions(), 3u);
    // Advice only: a kernel without large pages refuses it.
    const size_t advised = blocks.AdvisedRegions();
    EXPECT_LE(advised, 2u);
    for (size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i][0], char(i)) << i;
        EXPECT_EQ(slots[i][bytes - 1], char(i)) << i;
    }
    // Another size starts a region of its own, on small pages.
    void* other = blocks.Take(64 * kKB);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(blocks.Regions(), 4u);
    EXPECT_EQ(blocks.AdvisedRegions(), advised);

    // A freed slot is the next taken; the last slot of a region takes it
    // back to the system.
    EXPECT_TRUE(blocks.Give(slots[3]));
    EXPECT_EQ(blocks.Take(bytes), slots[3]);
    EXPECT_TRUE(blocks.Give(slots.back()));
    EXPECT_EQ(blocks.Regions(), 3u);
    slots.pop_back();
    for (char* slot : slots) EXPECT_TRUE(blocks.Give(slot));
    EXPECT_TRUE(blocks.Give(other));
    EXPECT_EQ(blocks.Regions(), 0u);
}

// Addresses it never gave, and slots already given back, are refused.
TEST(TexelBlocksTest, RefusesAddressesItDoesNotHold) {
    TexelBlocks blocks;
    auto* slot = static_cast<char*>(blocks.Take(64 * kKB));
    void* second = blocks.Take(64 * kKB);
    ASSERT_NE(slot, nullptr);
    int local = 0;
    EXPECT_FALSE(blocks.Give(&local));
    EXPECT_FALSE(blocks.Give(nullptr));
    EXPECT_FALSE(blocks.Give(slot + 16));
    EXPECT_TRUE(blocks.Give(slot));
    EXPECT_FALSE(blocks.Give(slot));
    EXPECT_TRUE(blocks.Give(second));
    EXPECT_EQ(blocks.Regions(), 0u);
}

// Textures' large levels lie in the shared regions, the small ones on the
// heap, and releasing the textures gives the regions back.
TEST(TexelBlocksTest, TexturesKeepTheirLargeLevelsInTheSharedRegions) {
    const size_t before = SharedTexelBlocks().Regions();
    std::vector<Texture*> textures;
    for (int i = 0; i < 12; ++i) {
        HRESULT result = E_FAIL;
        Texture* t = Texture::Make(256, 256, 0, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, &result);
        ASSERT_EQ(result, D3D_OK);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->LevelAt(0).texels.size(), 256u * 256u);
        EXPECT_EQ(t->LevelAt(0).texels[256 * 256 - 1], 0u);
        t->LevelAt(0).texels[256 * 256 - 1] = 0xFF00FF00u;
        t->LevelAt(1).texels[128 * 128 - 1] = 0xFF0000FFu;
        textures.push_back(t);
    }
    EXPECT_GT(SharedTexelBlocks().Regions(), before);
    for (Texture* t : textures) t->Release();
    EXPECT_EQ(SharedTexelBlocks().Regions(), before);
}

}  // namespace
}  // namespace I3D::D3D
