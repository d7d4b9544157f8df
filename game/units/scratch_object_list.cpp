/*
 * Lends object lists from a per-thread stack, so borrows must end in reverse order on the thread
 * that began them.
 */
#include "game/units/scratch_object_list.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace IGAME {
namespace {

struct Pool {
    // Held by pointer, so growing the vector leaves lists already lent in place.
    std::vector<std::unique_ptr<ObjectList>> lists;
    size_t borrowed = 0;
};

Pool& ThreadPool() {
    thread_local Pool pool;
    return pool;
}

}  // namespace

ScratchObjectList::ScratchObjectList() {
    Pool& pool = ThreadPool();
    if (pool.borrowed == pool.lists.size()) pool.lists.push_back(std::make_unique<ObjectList>());
    list_ = pool.lists[pool.borrowed++].get();
    list_->SetCount(0);
}

ScratchObjectList::~ScratchObjectList() {
    list_->SetCount(0);
    --ThreadPool().borrowed;
}

}  // namespace IGAME
