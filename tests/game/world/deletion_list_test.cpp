#include "game/world/deletion_list.h"

#include <gtest/gtest.h>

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
