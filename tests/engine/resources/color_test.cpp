/*
 * Checks arithmetic on 32-bit colours that hold alpha, red, green and blue from the high byte
 * down. PackColor is tested against plain numbers first, since later tests build their expected
 * values with it. Brightness and blending are then checked for clamping and truncation in each
 * channel.
 */
#include "engine/resources/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace I3D {
namespace {

TEST(ResourcesColor, PackClampsEveryChannel) {
    EXPECT_EQ(PackColor(255, 128, 0, 7), 0xFF800007u);
    // Unclamped, the green 256 would spill into red's lowest bit.
    EXPECT_EQ(PackColor(300, -5, 256, -1), 0xFF00FF00u);
}

TEST(ResourcesColor, UnpackGivesTheFourChannels) {
    int a, r, g, b;
    UnpackColor(0x80402010u, a, r, g, b);
    EXPECT_EQ(a, 0x80);
    EXPECT_EQ(r, 0x40);
    EXPECT_EQ(g, 0x20);
    EXPECT_EQ(b, 0x10);
}

TEST(ResourcesColor, AddBrightnessDarkensAlphaTooAndClamps) {
    // Blue goes from 10 to -6 and stops at 0 without borrowing from green.
    EXPECT_EQ(AddBrightness(PackColor(200, 100, 50, 10), -16), PackColor(184, 84, 34, 0));
    EXPECT_EQ(AddBrightness(PackColor(250, 0, 0, 0), 10), PackColor(255, 10, 10, 10));
}

// Every channel value with every amount that clamps nothing, something or
// everything, in every channel: each channel on its own, as if unpacked,
// added and packed again, whatever its neighbours hold.
TEST(ResourcesColor, AddBrightnessIsThePackedSumOfEachChannel) {
    int wrong = 0;
    for (int amount = -300; amount <= 300; ++amount)
        for (int v = 0; v < 256; ++v) {
            // Alpha rises while red falls, so one channel often clamps beside one that does not: v
            // = 200 with amount 100 gives alpha 255 and red 155.
            const int a = v, r = 255 - v, g = (v * 7) % 256, b = (v * 13 + 5) % 256;
            const uint32_t expected = PackColor(a + amount, r + amount, g + amount, b + amount);
            // Counts every mismatch but prints only the first four.
            if (AddBrightness(PackColor(a, r, g, b), amount) != expected && ++wrong < 5)
                ADD_FAILURE() << "value " << v << " amount " << amount;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(AddBrightness(0x80FF0001u, INT32_MIN), 0u);
    // Adding this amount to a channel directly would overflow an int.
    EXPECT_EQ(AddBrightness(0x80FF0001u, INT32_MAX), 0xFFFFFFFFu);
}

TEST(ResourcesColor, LerpWeightsTheFirstColourAndTruncates) {
    uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u;
    EXPECT_EQ(LerpColor(white, black, 1.0f), white);
    EXPECT_EQ(LerpColor(white, black, 0.0f), black);
    // 255 * 0.25 = 63.75 truncates to 63.
    EXPECT_EQ(LerpColor(white, black, 0.25f), 0xFF3F3F3Fu);
    EXPECT_EQ(LerpColor(PackColor(170, 128, 128, 128), PackColor(0, 0, 0, 0), 0.5f),
              PackColor(85, 64, 64, 64));
}

TEST(ResourcesColor, LerpWithWeightsOutsideTheRangeOnlyClamps) {
    EXPECT_EQ(LerpColor(0xFFFFFFFFu, 0u, 4.0f), 0xFFFFFFFFu);
    EXPECT_EQ(LerpColor(0xFFFFFFFFu, 0u, -3.0f), 0u);
    // NaN fails every comparison, so the clamping must still bring it to 0.
    EXPECT_EQ(LerpColor(0xFFFFFFFFu, 0u, NAN), 0u);
}

}  // namespace
}  // namespace I3D
