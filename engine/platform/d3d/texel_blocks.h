#pragma once
// Storage for the texels of large texture levels. A world's ground patches
// hold tens of megabytes of texels, and every step stamps marks into some
// of them and brings their mip levels up to date: on small pages nearly
// every such write cost a page-table walk. Levels of a power-of-two size
// from 64 KB to 1 MB take slots of 2 MB regions of their own size; every
// region after the first of a size asks the kernel for large pages, so a
// few textures (a menu's) stay on small pages as before, and a region goes
// back to the system with its last level. Other sizes, and every level when
// a region cannot be mapped, come from the heap.
//
// Large pages are advice only: without them the regions are ordinary
// memory. Safe to use from any thread.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace I3D::D3D {

class TexelBlocks {
  public:
    static constexpr size_t kRegionBytes = size_t(1) << 21;
    static constexpr size_t kSmallestBytes = size_t(1) << 16;

    TexelBlocks() = default;
    TexelBlocks(const TexelBlocks&) = delete;
    TexelBlocks& operator=(const TexelBlocks&) = delete;
    ~TexelBlocks();

    // Whether a block of this many bytes is given a region slot.
    static bool Serves(size_t bytes);
    // A slot of exactly bytes, 64-byte aligned; null when bytes is not
    // served or no region can be mapped.
    void* Take(size_t bytes);
    // Gives back a slot Take returned; false (and nothing done) for any
    // other address.
    bool Give(void* block);

    size_t Regions() const;
    // Regions that asked for large pages.
    size_t AdvisedRegions() const;

  private:
    struct Region {
        char* base = nullptr;
        size_t slotBytes = 0;
        uint32_t slots = 0;
        uint32_t live = 0;
        uint64_t free = 0;  // one bit per slot, set while free
        bool advised = false;
    };
    Region* RegionOf(const void* block);

    mutable std::mutex mutex_;
    std::vector<Region> regions_;
};

// The store of every texture, made on first use and never destroyed, so
// that a texture released during the program's exit still finds it.
TexelBlocks& SharedTexelBlocks();

// A texture level's allocator: large levels from the shared store.
template <class T>
struct TexelAllocator {
    using value_type = T;
    TexelAllocator() = default;
    template <class U>
    TexelAllocator(const TexelAllocator<U>&) {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        if (TexelBlocks::Serves(n * sizeof(T)))
            if (void* block = SharedTexelBlocks().Take(n * sizeof(T)))
                return static_cast<T*>(block);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) {
        if (TexelBlocks::Serves(n * sizeof(T)) && SharedTexelBlocks().Give(p)) return;
        ::operator delete(p);
    }
    template <class U>
    bool operator==(const TexelAllocator<U>&) const {
        return true;
    }
};

}  // namespace I3D::D3D
