/*
 * Pins the first five draws of the random generator for three seeds, then checks that seeding the
 * shared generator again restarts its sequence.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <vector>

using I3D::RandomGenerator;

TEST(Random, FirstValuesFollowTheRecurrence) {
    struct Case {
        uint32_t seed;
        std::vector<int> first;
    };
    // Computed by hand from the recurrence, independently of the code.
    const Case cases[] = {
        {0, {38, 7719, 21238, 2437, 8855}},
        {1, {41, 18467, 6334, 26500, 19169}},
        // A calendar-time seed: 2026-12-20 00:00:00 UTC.
        {1797724800u, {28987, 23371, 29284, 3756, 12491}},
    };
    for (const Case& c : cases) {
        RandomGenerator g(c.seed);
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(g.Next(), c.first[i]) << "seed " << c.seed << " draw " << i;
    }
}

TEST(Random, SharedGeneratorIsReseedable) {
    I3D::SeedRandom(1);
    int a = I3D::Random();
    // Must discard the state left by the draw above, so that seed 1 gives 41, its first value in
    // the table, once more.
    I3D::SeedRandom(1);
    EXPECT_EQ(I3D::Random(), a);
    EXPECT_EQ(a, 41);
}
