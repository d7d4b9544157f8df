/*
 * Hands out fixed-size slots from aligned 2 MB blocks, tracking the free ones in a bitmap at the
 * head of each block. Take and Give deal in raw memory: constructing and destroying the objects is
 * left to the caller.
 */
#include "game/units/unit_storage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace IGAME {

namespace {

size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

}  // namespace

// A slotBytes of 1000 becomes 1024. A size too big for a block leaves slotsPerBlock_ at 0, and
// Take then returns null.
UnitStorage::UnitStorage(size_t slotBytes)
    : slotBytes_(RoundUp(slotBytes < 64 ? 64 : slotBytes, 64)),
      firstSlot_(RoundUp(sizeof(Header), 64)),
      slotsPerBlock_(std::min((kBlockBytes - firstSlot_) / slotBytes_, kFreeWords * 64)) {}

UnitStorage::~UnitStorage() {
    FreeBlocks();
}

void* UnitStorage::Take() {
    if (slotsPerBlock_ == 0) return nullptr;
    size_t b = firstWithFree_;
    while (b < blocks_.size() && blocks_[b]->live == blocks_[b]->slots) ++b;
    if (b == blocks_.size() && !AddBlock()) return nullptr;
    firstWithFree_ = b;
    Header* block = blocks_[b];
    // The block has a free slot, so the scan is sure to meet a nonzero word.
    size_t word = 0;
    while (block->free[word] == 0) ++word;
    size_t slot = word * 64 + size_t(__builtin_ctzll(block->free[word]));
    // Clears the lowest set bit, the one just chosen.
    block->free[word] &= block->free[word] - 1;
    ++block->live;
    ++live_;
    return reinterpret_cast<char*>(block) + firstSlot_ + slot * slotBytes_;
}

void UnitStorage::Give(void* slot) {
    if (!slot) return;
    auto address = reinterpret_cast<uintptr_t>(slot);
    // Blocks are aligned to their own size, so masking the address finds the header.
    auto* block = reinterpret_cast<Header*>(address & ~uintptr_t(kBlockBytes - 1));
    size_t index = (address - reinterpret_cast<uintptr_t>(block) - firstSlot_) / slotBytes_;
    block->free[index / 64] |= uint64_t(1) << (index % 64);
    --block->live;
    --live_;
    // Keeps the rule Take's scan relies on: no block before firstWithFree_ has a free slot.
    if (block->index < firstWithFree_) firstWithFree_ = block->index;
    if (live_ == 0) FreeBlocks();
}

bool UnitStorage::AddBlock() {
    void* memory = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (!memory) return false;
    // Advice only: without large pages the units work as before.
    if (!blocks_.empty()) (void)madvise(memory, kBlockBytes, MADV_HUGEPAGE);
    auto* block = new (memory) Header{};
    // Read before push_back, while an empty list still marks the first block.
    block->slots = blocks_.empty() ? SlotsInFirstBlock() : slotsPerBlock_;
    for (size_t s = 0; s < block->slots; ++s) block->free[s / 64] |= uint64_t(1) << (s % 64);
    block->live = 0;
    block->index = blocks_.size();
    blocks_.push_back(block);
    return true;
}

void UnitStorage::FreeBlocks() {
    for (Header* block : blocks_) std::free(block);
    blocks_.clear();
    firstWithFree_ = 0;
}

}  // namespace IGAME
