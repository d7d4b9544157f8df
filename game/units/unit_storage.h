#pragma once
// Storage for the units of a battle. Thousands of units spread their data
// over megabytes, and every physics step walks all of it twice (the units'
// steps and the collision pass): on small pages nearly every unit then costs
// a page-table walk, which under a hypervisor is several more memory reads.
// Units lie in blocks of 2 MB instead, and every block after the first asks
// the kernel for large pages. The first block holds only the few hundred
// units of a mission, on small pages, so that a mission's memory stays as it
// was and a big battle has nearly all of its units on large pages.
// A new unit takes the lowest free slot of the first block that has one, so
// the live units stay packed; once the last unit is gone the blocks go back
// to the heap.
//
// For one thread, as the units are.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace IGAME {

class UnitStorage {
  public:
    static constexpr size_t kBlockBytes = size_t(1) << 21;
    // Units in the first block, the one on small pages.
    static constexpr size_t kFirstBlockSlots = 256;

    explicit UnitStorage(size_t slotBytes);
    ~UnitStorage();
    UnitStorage(const UnitStorage&) = delete;
    UnitStorage& operator=(const UnitStorage&) = delete;

    // A slot of slotBytes aligned to 64 bytes; null only when the heap has no
    // block to give.
    void* Take();
    // A slot from Take, back to its block.
    void Give(void* slot);

    size_t Live() const { return live_; }
    size_t Blocks() const { return blocks_.size(); }
    // Slots of every block after the first.
    size_t SlotsPerBlock() const { return slotsPerBlock_; }
    size_t SlotsInFirstBlock() const { return std::min(slotsPerBlock_, kFirstBlockSlots); }

  private:
    static constexpr size_t kFreeWords = 64;
    struct Header {
        uint64_t free[kFreeWords];  // one bit per slot, set while free
        size_t live;
        size_t slots;
        size_t index;
    };

    bool AddBlock();
    void FreeBlocks();

    size_t slotBytes_;
    size_t firstSlot_;
    size_t slotsPerBlock_;
    std::vector<Header*> blocks_;
    size_t firstWithFree_ = 0;
    size_t live_ = 0;
};

}  // namespace IGAME
