#include "engine/scene/quad_tree_places.h"

#include <gtest/gtest.h>

#include <unordered_map>
#include <vector>

#include "engine/core/random.h"

namespace I3D {
namespace {

// Places made, found, changed and erased in a random order over several
// growths and clears: the table answers as a standard map does, also for
// neighbours of erased entries that had to probe past them.
TEST(QTVisiblePlaces, AnswersAsAMapThroughErasesGrowthAndClears) {
    // Addresses only, never read: a block of small objects stands in for
    // instances, which lie close together as they do in the heap.
    std::vector<char> block(5000);
    auto instance = [&](uint32_t k) {
        return reinterpret_cast<const RenderableModel*>(block.data() + k);
    };
    QTVisiblePlaces places;
    std::unordered_map<const RenderableModel*, int> expected;
    RandomGenerator random(7);
    for (int step = 0; step < 40000; ++step) {
        const RenderableModel* key = instance(random.Next() % 3000);
        uint32_t action = random.Next() % 10;
        if (action < 5) {
            auto [place, made] = places.TryEmplace(key, QTVisiblePlaces::Place{0, 0, step, 1});
            auto [entry, fresh] = expected.try_emplace(key, step);
            ASSERT_EQ(made, fresh);
            ASSERT_EQ(place->index, entry->second);
        } else if (action < 9) {
            places.Erase(key);
            expected.erase(key);
        } else if (random.Next() % 200 == 0) {
            places.Clear();
            expected.clear();
        }
        ASSERT_EQ(places.Count(), expected.size());
        const RenderableModel* probe = instance(random.Next() % 3000);
        QTVisiblePlaces::Place* found = places.Find(probe);
        auto entry = expected.find(probe);
        ASSERT_EQ(found != nullptr, entry != expected.end()) << "step " << step;
        if (found) {
            ASSERT_EQ(found->index, entry->second);
        }
    }
    for (const auto& [key, index] : expected) ASSERT_EQ(places.Find(key)->index, index);
}

}  // namespace
}  // namespace I3D
