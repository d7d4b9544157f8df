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

// Removal from a held list gives the same list, in the same order, and
// destroys the same objects in the same order, whether few requests search
// it or many find their places in one pass: as if every distinct request
// were handled by GrowableArray::Remove in order of first request. The
// cases cover a list holding some objects twice, destruction that requests
// more objects (handled in the same pass), and requests in the list's order
// with a stray one (not in the list) first, among them or last.
TEST(DeletionList, RemovesFromAListExactlyAsSwapWithLastWould) {
    struct Case {
        int requests;
        bool listedTwice;
        bool destroyRequests;
        bool inListOrder;
        int strayAt;
    };
    for (Case c : {Case{3, false, false, false, 0}, Case{40, false, false, false, 0},
                   Case{40, true, false, false, 0}, Case{3, true, true, false, 0},
                   Case{60, true, true, false, 0}, Case{40, false, false, true, 41},
                   Case{40, false, true, true, 20}, Case{12, false, false, true, 0}}) {
        std::vector<int> storage(100);
        I3D::GrowableArray<int*> list;
        for (int& v : storage) list.Append(&v);
        if (c.listedTwice)
            for (int k = 0; k < 100; k += 7) list.Append(&storage[size_t((k * 13) % 100)]);
        I3D::GrowableArray<int*> expected = list;
        int outsider = 0;
        std::vector<int*> requests;
        for (int k = 0; k < c.requests; ++k)
            requests.push_back(&storage[size_t(c.inListOrder ? 2 * k : (k * 37) % 100)]);
        requests.push_back(&storage[0]);
        requests.insert(requests.begin() + c.strayAt, {&outsider, nullptr});
        // Destroying every fifth object asks for another one.
        auto followUp = [&](int* p) -> int* {
            size_t k = size_t(p - storage.data());
            return c.destroyRequests && k % 5 == 0 ? &storage[(k * 7 + 3) % 100] : nullptr;
        };

        std::vector<int*> expectedDestroyed;
        std::unordered_set<int*> seen;
        for (size_t i = 0; i < requests.size(); ++i) {
            int* p = requests[i];
            if (!p || !seen.insert(p).second || !expected.Remove(p)) continue;
            expectedDestroyed.push_back(p);
            if (int* more = followUp(p)) requests.push_back(more);
        }

        // Every form of DrainFrom; the one for objects others point at also
        // has every destroyed object forgotten before it goes, and no other;
        // the one that looks ahead (for lists holding each object once)
        // prepares only objects still listed and not yet destroyed, each
        // stage before the nearer ones, and none for a list shorter than
        // asked for.
        const I3D::GrowableArray<int*> original = list;
        enum Form { kPlain, kForgetting, kAhead, kAheadTooShort };
        for (Form form : {kPlain, kForgetting, kAhead, kAheadTooShort}) {
            if (c.listedTwice && form >= kAhead) continue;
            SCOPED_TRACE(testing::Message() << "in list order " << c.inListOrder << ", stray at "
                                            << c.strayAt << ", form " << int(form));
            const bool forgetting = form == kForgetting;
            list = original;
            IGAME::DeletionList<int> dead;
            for (size_t i = 0; i < size_t(c.requests) + 3; ++i) dead.Request(requests[i]);
            std::vector<int*> destroyed;
            std::unordered_set<int*> forgotten;
            std::unordered_set<int*> gone;
            std::vector<std::pair<int*, int>> prepared;
            auto prepare = [&](int* p, int stage) {
                EXPECT_FALSE(gone.count(p)) << c.requests;
                EXPECT_GE(list.Find(p), 0) << c.requests;
                for (const auto& [earlier, earlierStage] : prepared)
                    if (earlier == p) {
                        EXPECT_GT(earlierStage, stage) << c.requests;
                    }
                prepared.emplace_back(p, stage);
            };
            auto destroy = [&](int* p) {
                gone.insert(p);
                destroyed.push_back(p);
                if (forgetting) {
                    EXPECT_TRUE(forgotten.count(p)) << c.requests;
                }
                if (int* more = followUp(p)) dead.Request(more);
            };
            auto forget = [&](const auto& dies) {
                EXPECT_FALSE(dies(nullptr));
                EXPECT_FALSE(dies(&outsider));
                for (int& v : storage) {
                    if (dies(&v)) {
                        EXPECT_TRUE(forgotten.insert(&v).second) << c.requests;
                    }
                }
            };
            if (form == kForgetting)
                dead.DrainFrom(list, forget, destroy);
            else if (form == kAhead)
                dead.DrainAheadFrom<3>(list, 0, prepare, destroy);
            else if (form == kAheadTooShort)
                dead.DrainAheadFrom<3>(list, original.Count() + 1, prepare, destroy);
            else
                dead.DrainFrom(list, destroy);
            // With many requests, objects after the first few are prepared
            // at every stage.
            if (form == kAhead && c.requests > 8 && destroyed.size() > 10) {
                int stages = 0;
                for (const auto& [p, stage] : prepared) stages += p == destroyed[10];
                EXPECT_EQ(stages, 3) << c.requests;
            }
            if (form == kAheadTooShort) {
                EXPECT_TRUE(prepared.empty());
            }
            EXPECT_EQ(destroyed, expectedDestroyed) << c.requests;
            if (forgetting) {
                EXPECT_EQ(forgotten, std::unordered_set<int*>(expectedDestroyed.begin(),
                                                              expectedDestroyed.end()));
            }
            EXPECT_EQ(dead.Count(), 0);
            ASSERT_EQ(list.Count(), expected.Count());
            for (int32_t i = 0; i < list.Count(); ++i)
                EXPECT_EQ(list.Data()[i], expected.Data()[i]) << c.requests << " at " << i;
        }
    }
}

}  // namespace
