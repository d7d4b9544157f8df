#include "game/world/deletion_list.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

namespace {

TEST(DeletionList, HandlesEachObjectOnceInOrderOfFirstRequest) {
    int a = 0, b = 0, c = 0;
    IGAME::DeletionList<int> list;
    for (int* p : {&b, &a, &b, &c, &a, &b}) list.Request(p);
    std::vector<int*> handled;
    list.Drain([&](int* p) { handled.push_back(p); });
    EXPECT_EQ(handled, (std::vector<int*>{&b, &a, &c}));
    EXPECT_EQ(list.Count(), 0);
}

TEST(DeletionList, RequestsMadeWhileHandlingAreHandledInTheSamePass) {
    int a = 0, b = 0;
    IGAME::DeletionList<int> list;
    list.Request(&a);
    std::vector<int*> handled;
    list.Drain([&](int* p) {
        handled.push_back(p);
        // Enough appends to move the storage while it is walked.
        for (int k = 0; k < 100; ++k) list.Request(p == &a ? &b : &a);
    });
    EXPECT_EQ(handled, (std::vector<int*>{&a, &b}));
    EXPECT_EQ(list.Count(), 0);
}

TEST(DeletionList, NullRequestsAreIgnored) {
    IGAME::DeletionList<int> list;
    list.Request(nullptr);
    int calls = 0;
    list.Drain([&](int*) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace

namespace {

// Removal from a held list gives the same list, in the same order, whether
// few requests search it or many go through an index.
TEST(DeletionList, RemovesFromAListExactlyAsSwapWithLastWould) {
    for (int requests : {3, 40}) {
        std::vector<int> storage(100);
        I3D::GrowableArray<int*> list, expected;
        for (int& v : storage) list.Append(&v), expected.Append(&v);
        IGAME::DeletionList<int> dead;
        int outsider = 0;
        dead.Request(&outsider);
        for (int k = 0; k < requests; ++k) dead.Request(&storage[(k * 37) % 100]);
        dead.Request(&storage[0]);
        std::vector<int*> destroyed, expectedDestroyed;
        std::unordered_set<int*> seen;
        for (int* p : dead.Requests())
            if (seen.insert(p).second && expected.Remove(p)) expectedDestroyed.push_back(p);
        dead.DrainFrom(list, [&](int* p) { destroyed.push_back(p); });
        EXPECT_EQ(destroyed, expectedDestroyed) << requests;
        ASSERT_EQ(list.Count(), expected.Count());
        for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Data()[i], expected.Data()[i]);
    }
}

}  // namespace
