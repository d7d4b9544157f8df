#pragma once
// The lookup grid: a uniform 2D grid over the ground plane that answers
// "which objects are near this point" for target search, collisions and
// projectile hits. Objects are filed by their x and z; y plays no part.
// The grid does not own the objects.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/growable_array.h"
#include "engine/core/prefetch.h"
#include "engine/scene/managed_object.h"

namespace I3D {

// The objects filed in one cell, each with the kind and the address of the
// position it gave when it was filed. Both stay valid for as long as the
// object is filed (kinds are class-wide, positions are stored fields), so a
// query filters by kind and distance from the cell's own block without
// calling into objects of other kinds or loading their vtables.
class GridCell {
  public:
    struct Entry {
        ManagedObject* object;
        const void* kind;
        const float* pos;
    };
    // Walks the filed objects in their order in the cell.
    class Iterator {
      public:
        explicit Iterator(const Entry* at) : at_(at) {}
        ManagedObject* operator*() const { return at_->object; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

      private:
        const Entry* at_;
    };

    void Append(ManagedObject* object);
    // The first occurrence leaves, the last entry moving into its place;
    // returns the kind it was filed with (null when it was not here).
    const void* Remove(ManagedObject* object);
    bool Holds(const void* kind) const;
    // The first occurrence changes places with the last entry and is filed
    // afresh there with the position address pos (the object's GetPos): what
    // Remove followed by Append leaves, the kind being the class's own and
    // so the same. False when the object is not here.
    bool MoveToEnd(ManagedObject* object, const float* pos);
    int32_t Count() const { return entries_.Count(); }
    // Whether the cell holds a block for its entries; an emptied cell hands
    // its block on with GiveBlock, and an empty one without a block may take
    // one handed on before.
    bool HasBlock() const { return entries_.Capacity() > 0; }
    void GiveBlock(GrowableArray<Entry>& to) { to = std::move(entries_); }
    void TakeBlock(GrowableArray<Entry>& from) { entries_ = std::move(from); }
    void ReleaseBlock() { entries_.ReleaseIfEmpty(); }
    const Entry* Entries() const { return entries_.Data(); }
    Iterator begin() const { return Iterator(entries_.Data()); }
    Iterator end() const { return Iterator(entries_.Data() + entries_.Count()); }

  private:
    GrowableArray<Entry> entries_;
};

class LUT2D : public SpaceManagerInterface {
  public:
    LUT2D() = default;
    ~LUT2D() override;
    LUT2D(const LUT2D&) = delete;
    LUT2D& operator=(const LUT2D&) = delete;

    // Files the object in the cell under its position and keeps that cell in
    // the object's handle; an object outside the grid is not filed (its
    // handle is cleared). Adding twice files the object twice.
    void Add(ManagedObject* object) override;
    // Takes the first occurrence out of the cell its handle names; the
    // cell's last object moves into its place. An object that is not filed
    // here is left alone.
    void Remove(ManagedObject* object) override;
    // Remove, then Add: called by an object after it has moved. A move
    // within its cell changes the cell's order as that would, and nothing
    // else: the cell's occupancy stays as it is.
    void Update(ManagedObject* object) override;

    // Discards every cell and makes cellsX x cellsZ empty ones over an area
    // of sizeX x sizeZ centred on the origin.
    void Init(int32_t cellsX, int32_t cellsZ, float sizeX, float sizeZ);

    // Appends every object strictly closer than radius to centre in the XZ
    // plane, ordered by cell column (x), then cell row (z), then position
    // within the cell.
    void QueryRadius(const float* centre, float radius, GrowableArray<ManagedObject*>& out) const;
    // The same, restricted to objects whose GetKind is kind.
    void QueryRadiusOfKind(const float* centre, float radius, GrowableArray<ManagedObject*>& out,
                           const void* kind) const;

    // Asks the processor for what an Update of object, a few objects ahead
    // in a walk, reads: first the cell it is filed in and the cell under
    // (x, z), where it is about to be (PrefetchCells), then, once those have
    // arrived, the entries of both (PrefetchEntries). Reads nothing that the
    // handle does not name among the current cells.
    void PrefetchCells(const ManagedObject* object, float x, float z) const;
    void PrefetchEntries(const ManagedObject* object, float x, float z) const;

    int32_t CellsX() const { return cellsX_; }
    int32_t CellsZ() const { return cellsZ_; }
    float SizeX() const { return sizeX_; }
    float SizeZ() const { return sizeZ_; }
    // The cell (i, j), or null outside the grid.
    const GridCell* Cell(int32_t i, int32_t j) const;
    // The column and row of a position; false when it lies outside the grid
    // (also for positions that are not finite).
    bool CellOf(float x, float z, int32_t& i, int32_t& j) const;

  private:
    // The columns i0..i1 and rows j0..j1 of the cells a query visits: its
    // square clamped to the grid. False when it holds none.
    struct Square {
        int32_t i0, i1, j0, j1;
    };
    bool SquareOf(const float* centre, float radius, Square& square) const;
    void Query(const float* centre, float radius, GrowableArray<ManagedObject*>& out,
               const void* kind, bool anyKind) const;
    template <bool kAnyKind>
    void QueryOf(const float* centre, float radius, GrowableArray<ManagedObject*>& out,
                 const void* kind) const;
    GridCell* OwnCell(void* handle) const;
    // The cell under (x, z), or null outside the grid.
    const GridCell* CellAt(float x, float z) const;
    void FreeCells();
    // Occupancy bits of one kind of object: set for the cells that hold at
    // least one object of that kind, so that a query for a kind skips the
    // cells full of others (a shell query over ground crowded with units).
    struct KindBits {
        const void* kind = nullptr;
        std::vector<uint64_t> bits;
    };
    static constexpr int kTrackedKinds = 4;

    static void SetBit(std::vector<uint64_t>& bits, size_t word, uint64_t bit, bool on);
    void MarkOccupied(int32_t i, int32_t j, bool occupied);
    void MarkKind(int32_t i, int32_t j, const void* kind, bool occupied);
    // Add's filing in cell (i, j) of the grid, and Remove's taking out of
    // cell, which holds the object's handle.
    void FileAt(int32_t i, int32_t j, ManagedObject* object);
    void Unfile(GridCell* cell, ManagedObject* object);
    // The bits of kind, registering it while slots are free; null for a
    // kind beyond the tracked ones.
    KindBits* BitsOfKind(const void* kind, bool registerNew);
    const std::vector<uint64_t>& QueryBits(const void* kind, bool anyKind) const;
    int64_t CellIndex(int32_t i, int32_t j) const { return int64_t(i) * cellsZ_ + j; }

    int32_t cellsX_ = 0;
    int32_t cellsZ_ = 0;
    float sizeX_ = 0;
    float sizeZ_ = 0;
    // Stored column by column (cell (i, j) at i * cellsZ + j), the order in
    // which queries visit them, so that a query walks memory forwards.
    GridCell* cells_ = nullptr;
    float cellsPerUnitX_ = 0;
    float cellsPerUnitZ_ = 0;
    // One bit per cell that holds objects, column by column (all rows of
    // column 0 first), in the order queries visit cells: a query skips the
    // empty cells of its square without touching them.
    std::vector<uint64_t> occupied_;
    KindBits kindBits_[kTrackedKinds];
    // The kind of each slot whose bits are in use, kNoKind for the others:
    // a look-up compares four words side by side instead of walking the
    // slots and their vectors.
    static const char kNoKind;
    const void* trackedKinds_[kTrackedKinds] = {&kNoKind, &kNoKind, &kNoKind, &kNoKind};
    int32_t wordsPerColumn_ = 0;
    // Blocks of emptied cells, empty, for the next cells that fill: at most
    // kSpareBlocks, a few kilobytes.
    static constexpr size_t kSpareBlocks = 64;
    std::vector<GrowableArray<GridCell::Entry>> spareBlocks_;
};

namespace LUT2DDetail {

// First and last index of a query range, clamped to [0, n) before the loop
// so that a huge radius never walks billions of skipped indices. The
// indices visited are the same as truncating and skipping outside ones.
// Comparisons with a NaN are false, so the two tests also refuse NaN ends.
[[gnu::always_inline]] inline bool ClampedRange(float low, float high, int32_t n, int32_t& first,
                                                int32_t& last) {
    if (n <= 0 || !(low < float(n)) || !(high > -1.0f)) return false;
    first = low <= 0.0f ? 0 : int32_t(low);
    last = high >= float(n - 1) ? n - 1 : int32_t(high);
    return first <= last;
}

// The grid column of a scaled coordinate, truncated toward zero: values
// just below 0 still land in column 0. Not finite, or outside [0, n): false.
[[gnu::always_inline]] inline bool ColumnOf(float scaled, int32_t n, int32_t& column) {
    if (!(scaled > -1.0f) || !(scaled < float(n))) return false;
    column = int32_t(scaled);
    return column < n;
}

// The first lines of a crowded cell: a scan mostly ends within them.
constexpr size_t kScanPrefetch = 256;

}  // namespace LUT2DDetail

inline bool LUT2D::CellOf(float x, float z, int32_t& i, int32_t& j) const {
    if (!cells_) return false;
    return LUT2DDetail::ColumnOf((x + sizeX_ * 0.5f) * cellsPerUnitX_, cellsX_, i) &&
           LUT2DDetail::ColumnOf((z + sizeZ_ * 0.5f) * cellsPerUnitZ_, cellsZ_, j);
}

// The handle is ours only when it points at one of the current cells; a
// handle from another manager, or from cells an Init discarded, is not.
inline GridCell* LUT2D::OwnCell(void* handle) const {
    if (!handle || !cells_) return nullptr;
    auto* cell = static_cast<GridCell*>(handle);
    std::less_equal<const GridCell*> le;
    std::less<const GridCell*> lt;
    GridCell* end = cells_ + int64_t(cellsX_) * cellsZ_;
    return le(cells_, cell) && lt(cell, end) ? cell : nullptr;
}

inline const GridCell* LUT2D::CellAt(float x, float z) const {
    int32_t i, j;
    return CellOf(x, z, i, j) ? &cells_[CellIndex(i, j)] : nullptr;
}

inline void LUT2D::PrefetchCells(const ManagedObject* object, float x, float z) const {
    if (const GridCell* cell = OwnCell(object->handle)) __builtin_prefetch(cell);
    if (const GridCell* cell = CellAt(x, z)) __builtin_prefetch(cell);
}

// A cell's scan for the object reads its entries from the first; a cell
// the object enters is appended to, at its end.
inline void LUT2D::PrefetchEntries(const ManagedObject* object, float x, float z) const {
    const GridCell* own = OwnCell(object->handle);
    if (own && own->Count() > 0)
        PrefetchBytes(own->Entries(), std::min(size_t(own->Count()) * sizeof(GridCell::Entry),
                                               LUT2DDetail::kScanPrefetch));
    const GridCell* next = CellAt(x, z);
    if (next && next != own && next->HasBlock())
        __builtin_prefetch(next->Entries() + next->Count());
}

[[gnu::always_inline]] inline bool LUT2D::SquareOf(const float* centre, float radius,
                                                   Square& square) const {
    if (!cells_) return false;
    const float cx = centre[0], cz = centre[2];
    return LUT2DDetail::ClampedRange((cx - radius + sizeX_ * 0.5f) * cellsPerUnitX_,
                                     (cx + radius + sizeX_ * 0.5f) * cellsPerUnitX_, cellsX_,
                                     square.i0, square.i1) &&
           LUT2DDetail::ClampedRange((cz - radius + sizeZ_ * 0.5f) * cellsPerUnitZ_,
                                     (cz + radius + sizeZ_ * 0.5f) * cellsPerUnitZ_, cellsZ_,
                                     square.j0, square.j1);
}

inline const std::vector<uint64_t>& LUT2D::QueryBits(const void* kind, bool anyKind) const {
    if (!anyKind)
        for (int k = 0; k < kTrackedKinds; ++k)
            if (trackedKinds_[k] == kind) return kindBits_[k].bits;
    return occupied_;
}

}  // namespace I3D
