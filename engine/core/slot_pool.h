#pragma once
// Storage for objects of one size that come and go by the hundred every
// step (shells, particle effects). Slots lie in blocks of 64 KB; a new object
// takes the lowest free slot of the first block that has one, so the live
// objects stay packed at the front and a walk over them touches few lines
// and pages, and nothing is asked of the heap while their number stays
// within what the pool held before. Once every slot is free again the
// blocks but the first go back to the heap (or all of them, see
// SlotPoolLayout).
//
// For one thread; the objects' classes route their operator new and delete
// here (see SlotPooled).

#include <sys/mman.h>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/poison.h"

namespace I3D {

// How a pool lays out its blocks. The defaults suit objects that come and
// go by the hundred each step; a pool of fewer, larger, longer-lived objects
// (the units) takes blocks of large-page size.
struct SlotPoolLayout {
    // A power of two; every block is aligned to its size, so that a slot
    // finds its block by its address.
    size_t blockBytes = size_t(1) << 16;
    // Slots of the first block, which is on small pages; the others hold as
    // many as fit.
    size_t firstBlockSlots = SIZE_MAX;
    // Asks the kernel for large pages for every block after the first.
    bool largePagesAfterFirst = false;
    // Once every slot is free: keep the first block for the next objects,
    // or give every block back.
    bool keepFirstBlock = true;
};

class SlotPool {
  public:
    static constexpr size_t kMaxSlotsPerBlock = 4096;

    SlotPool(size_t slotBytes, size_t alignment, const SlotPoolLayout& layout = {})
        : layout_(layout),
          slotBytes_(RoundUp(slotBytes, alignment < 16 ? 16 : alignment)),
          firstSlot_(RoundUp(sizeof(Header), alignment < 64 ? 64 : alignment)),
          slotsPerBlock_(
              layout.blockBytes > firstSlot_
                  ? std::min((layout.blockBytes - firstSlot_) / slotBytes_, kMaxSlotsPerBlock)
                  : 0) {}
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;
    ~SlotPool() {
        for (Header* block : blocks_) std::free(block);
    }

    // Null only when the heap has no block to give.
    void* Take() {
        if (slotsPerBlock_ == 0) return nullptr;
        size_t b = firstWithFree_;
        while (b < blocks_.size() && blocks_[b]->live == blocks_[b]->slots) ++b;
        if (b == blocks_.size() && !AddBlock()) return nullptr;
        firstWithFree_ = b;
        Header* block = blocks_[b];
        size_t word = 0;
        while (block->free[word] == 0) ++word;
        size_t slot = word * 64 + size_t(__builtin_ctzll(block->free[word]));
        block->free[word] &= block->free[word] - 1;
        ++block->live;
        ++live_;
        char* at = reinterpret_cast<char*>(block) + firstSlot_ + slot * slotBytes_;
        KORVEX_UNPOISON(at, slotBytes_);
        return at;
    }

    void Give(void* object) {
        if (!object) return;
        auto address = reinterpret_cast<uintptr_t>(object);
        auto* block = reinterpret_cast<Header*>(address & ~uintptr_t(layout_.blockBytes - 1));
        size_t slot = (address - reinterpret_cast<uintptr_t>(block) - firstSlot_) / slotBytes_;
        KORVEX_POISON(object, slotBytes_);
        block->free[slot / 64] |= uint64_t(1) << (slot % 64);
        --block->live;
        --live_;
        size_t b = block->index;
        if (b < firstWithFree_) firstWithFree_ = b;
        if (live_ == 0) ReleaseBlocks();
    }

    size_t Live() const { return live_; }
    size_t Blocks() const { return blocks_.size(); }
    // Slots of every block after the first.
    size_t SlotsPerBlock() const { return slotsPerBlock_; }
    size_t SlotsInFirstBlock() const { return std::min(slotsPerBlock_, layout_.firstBlockSlots); }

  private:
    struct Header {
        uint64_t free[kMaxSlotsPerBlock / 64];  // one bit per slot, set while free
        size_t live;
        size_t slots;
        size_t index;
    };

    static size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

    bool AddBlock() {
        void* memory = std::aligned_alloc(layout_.blockBytes, layout_.blockBytes);
        if (!memory) return false;
        // Advice only: without large pages the objects work as before.
        if (layout_.largePagesAfterFirst && !blocks_.empty())
            (void)madvise(memory, layout_.blockBytes, MADV_HUGEPAGE);
        auto* block = new (memory) Header{};
        block->slots = blocks_.empty() ? SlotsInFirstBlock() : slotsPerBlock_;
        for (size_t s = 0; s < block->slots; ++s) block->free[s / 64] |= uint64_t(1) << (s % 64);
        block->live = 0;
        block->index = blocks_.size();
        KORVEX_POISON(static_cast<char*>(memory) + firstSlot_, layout_.blockBytes - firstSlot_);
        blocks_.push_back(block);
        return true;
    }

    void ReleaseBlocks() {
        const size_t kept = layout_.keepFirstBlock ? 1 : 0;
        while (blocks_.size() > kept) {
            KORVEX_UNPOISON(blocks_.back(), layout_.blockBytes);
            std::free(blocks_.back());
            blocks_.pop_back();
        }
        firstWithFree_ = 0;
    }

    SlotPoolLayout layout_;
    size_t slotBytes_;
    size_t firstSlot_;
    size_t slotsPerBlock_;
    std::vector<Header*> blocks_;
    size_t firstWithFree_ = 0;
    size_t live_ = 0;
};

// The layout of class T's pool: T's own when it declares
// static SlotPoolLayout PoolLayout(), the default otherwise.
template <class T>
SlotPoolLayout SlotPoolLayoutOf() {
    if constexpr (requires {
                      { T::PoolLayout() } -> std::convertible_to<SlotPoolLayout>;
                  })
        return T::PoolLayout();
    else
        return {};
}

// The pool of class T, made on first use and never destroyed, so that an
// object deleted during the program's exit still finds it.
template <class T>
SlotPool& SlotPoolOf() {
    static SlotPool* pool = new SlotPool(sizeof(T), alignof(T), SlotPoolLayoutOf<T>());
    return *pool;
}

// Derive T from SlotPooled<T> (or forward its operators) to give T's objects
// pool slots; a class derived from T with a different size goes to the heap.
template <class T>
struct SlotPooled {
    static void* operator new(size_t size) {
        if (size != sizeof(T)) return ::operator new(size);
        if (void* slot = SlotPoolOf<T>().Take()) return slot;
        throw std::bad_alloc();
    }
    static void operator delete(void* object, size_t size) {
        if (size != sizeof(T))
            ::operator delete(object);
        else
            SlotPoolOf<T>().Give(object);
    }
};

}  // namespace I3D
