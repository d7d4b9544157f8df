/*
 * Hands out power-of-two slots cut from 2 MB anonymous mappings, each region holding slots of a
 * single size. Take searches for a region of the size with a free bit and maps a new one when
 * there is none; Give finds the region by address, sets the bit again and unmaps the region when
 * its last slot comes back. Both hold one mutex throughout, so a region's free mask and live count
 * change together.
 */
#include "engine/platform/d3d/texel_blocks.h"

#include <sys/mman.h>

#include <cstdint>

#include "engine/core/poison.h"

namespace I3D::D3D {

namespace {

// A region of kRegionBytes at an address aligned to its size, the only
// placement the kernel backs with one large page; null when none is mapped.
char* MapRegion() {
    const size_t bytes = TexelBlocks::kRegionBytes;
    // Twice the size is mapped so that an aligned region fits wherever the kernel places it; the
    // surplus on both sides goes back below.
    void* mapped =
        mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto start = reinterpret_cast<uintptr_t>(mapped);
    // With start 0x7F0000300000 this gives 0x7F0000400000: 1 MB is trimmed in front and 1 MB
    // behind.
    const uintptr_t aligned = (start + bytes - 1) & ~uintptr_t(bytes - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + 2 * bytes;
    if (end > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
    return reinterpret_cast<char*>(aligned);
}

}  // namespace

TexelBlocks::~TexelBlocks() {
    // Slots still taken lose their memory here too, so no block may be used after its store is
    // gone.
    for (Region& region : regions_) munmap(region.base, kRegionBytes);
}

bool TexelBlocks::Serves(size_t bytes) {
    // Clearing the lowest set bit leaves zero only for a power of two. The limits mean 32 slots of
    // 64 KB down to 2 of 1 MB, which fit the 64-bit mask.
    return bytes >= kSmallestBytes && bytes <= kRegionBytes / 2 && (bytes & (bytes - 1)) == 0;
}

void* TexelBlocks::Take(size_t bytes) {
    if (!Serves(bytes)) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    Region* found = nullptr;
    bool sizeHeld = false;
    for (Region& region : regions_) {
        if (region.slotBytes != bytes) continue;
        // Set for full regions too: it records that the size already has a region, which decides
        // below whether to ask for large pages.
        sizeHeld = true;
        if (region.free) {
            found = &region;
            break;
        }
    }
    if (!found) {
        char* base = MapRegion();
        if (!base) return nullptr;
        Region region;
        region.base = base;
        region.slotBytes = bytes;
        region.slots = uint32_t(kRegionBytes / bytes);
        // 32 slots give 0xFFFFFFFF. A full 64 needs its own case, since shifting a 64-bit value by
        // 64 is undefined.
        region.free = region.slots == 64 ? ~uint64_t(0) : (uint64_t(1) << region.slots) - 1;
        // The first region of a size stays on small pages: a few textures
        // of that size keep only the pages they use.
        if (sizeHeld) region.advised = madvise(base, kRegionBytes, MADV_HUGEPAGE) == 0;
        KORVEX_POISON(base, kRegionBytes);
        regions_.push_back(region);
        // This pointer holds only until the list next grows or shrinks, which cannot happen while
        // the lock is held.
        found = &regions_.back();
    }
    // The lowest free slot goes first. For 128 KB slots and a mask ending in 1100, slot 2 is
    // taken, the mask ends in 1000 and the block starts 256 KB into the region.
    const int slot = __builtin_ctzll(found->free);
    found->free &= found->free - 1;
    ++found->live;
    char* block = found->base + size_t(slot) * bytes;
    KORVEX_UNPOISON(block, bytes);
    return block;
}

bool TexelBlocks::Give(void* block) {
    if (!block) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Region* region = RegionOf(block);
    if (!region) return false;
    const size_t offset = size_t(static_cast<char*>(block) - region->base);
    // An address inside a slot is not one that Take returned.
    if (offset % region->slotBytes != 0) return false;
    const uint64_t bit = uint64_t(1) << (offset / region->slotBytes);
    // A set bit means the slot is not taken, so giving it twice leaves the live count alone.
    if (region->free & bit) return false;
    KORVEX_POISON(block, region->slotBytes);
    region->free |= bit;
    if (--region->live == 0) {
        // The poison is lifted before unmapping, as a later mapping may land on the same
        // addresses.
        KORVEX_UNPOISON(region->base, kRegionBytes);
        munmap(region->base, kRegionBytes);
        *region = regions_.back();
        // The last region has been copied over the released one, so removal moves no others but
        // does not keep the list's order.
        regions_.pop_back();
    }
    return true;
}

// Takes no lock itself: the caller must hold the mutex and go on holding it while it uses the
// result.
TexelBlocks::Region* TexelBlocks::RegionOf(const void* block) {
    const auto address = reinterpret_cast<uintptr_t>(block);
    for (Region& region : regions_) {
        const auto base = reinterpret_cast<uintptr_t>(region.base);
        if (address >= base && address < base + kRegionBytes) return &region;
    }
    return nullptr;
}

size_t TexelBlocks::Regions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return regions_.size();
}

size_t TexelBlocks::AdvisedRegions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const Region& region : regions_) n += region.advised ? 1 : 0;
    return n;
}

TexelBlocks& SharedTexelBlocks() {
    static TexelBlocks* blocks = new TexelBlocks();
    return *blocks;
}

}  // namespace I3D::D3D
