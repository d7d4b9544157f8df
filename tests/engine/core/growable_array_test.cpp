/*
 * Pins down how GrowableArray sizes itself and what its operations keep. Indexing is a growing
 * operation even when it only reads, so the tests follow count and capacity separately after each
 * kind of access, while CheckedGet is the lookup that leaves the array alone.
 */
#include "engine/core/growable_array.h"

#include <gtest/gtest.h>

#include <string>

using I3D::GrowableArray;

TEST(GrowableArray, AccessPastTheEndExtendsAndGrowsByDoubling) {
    GrowableArray<int> a;
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
    a[0] = 7;  // from capacity 0: i + 1
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Capacity(), 1);
    a[1] = 8;  // otherwise twice the index asked for
    EXPECT_EQ(a.Capacity(), 2);
    // Index 5 lies beyond capacity 2, so the capacity becomes 2 * 5 = 10 and the count 5 + 1 = 6.
    a[5] = 9;
    EXPECT_EQ(a.Count(), 6);
    EXPECT_EQ(a.Capacity(), 10);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], 8);
    EXPECT_EQ(a[3], 0);  // default-constructed gap
    int read = a[7];     // reading past the end extends too
    EXPECT_EQ(read, 0);
    EXPECT_EQ(a.Count(), 8);
    EXPECT_EQ(a.Capacity(), 10);
}

TEST(GrowableArray, AppendSetCountAndCapacityNeverShrinks) {
    GrowableArray<std::string> a(4);
    EXPECT_EQ(a.Capacity(), 4);
    a.Append("x");
    a.Append("y");
    EXPECT_EQ(a.Count(), 2);
    a.SetCount(9);
    EXPECT_EQ(a.Count(), 9);
    EXPECT_EQ(a.Capacity(), 16);  // index 8 asked for: 2 * 8
    a.SetCount(1);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Capacity(), 16);
    EXPECT_EQ(a[0], "x");
}

TEST(GrowableArray, RemoveMovesTheLastElementIntoThePlace) {
    GrowableArray<int> a;
    for (int v : {1, 2, 3, 2, 5}) a.Append(v);
    EXPECT_TRUE(a.Remove(2));
    ASSERT_EQ(a.Count(), 4);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 5);  // the last moved into the first 2's place
    EXPECT_EQ(a[2], 3);
    EXPECT_EQ(a[3], 2);
    EXPECT_TRUE(a.Remove(2));  // the last element itself: nothing moves
    EXPECT_EQ(a.Count(), 3);
    EXPECT_FALSE(a.Remove(42));
    EXPECT_EQ(a.Count(), 3);
}

TEST(GrowableArray, CopiesAreDeepAndCheckedGetNeverGrows) {
    GrowableArray<std::string> a;
    a.Append("one");
    GrowableArray<std::string> b = a;
    // Writing through the copy must not reach the original's storage.
    b[0] = "changed";
    EXPECT_EQ(a[0], "one");
    const std::string fallback = "default";
    // The large indexes do not fit in 32 bits: cut down to an int, 1LL << 40 would become 0 and
    // wrongly find "one". Comparing addresses shows that the fallback itself is returned.
    for (long long index : {-1LL, 1LL, 1LL << 31, 1LL << 40})
        EXPECT_EQ(&a.CheckedGet(index, fallback), &fallback) << index;
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.CheckedGet(0, fallback), "one");
}
