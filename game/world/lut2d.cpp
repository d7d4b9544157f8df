/*
 * Files objects in the cells of a ground grid and finds those within a radius by walking bitmaps
 * instead of cells. Init must have made the cells before anything can be filed. Add, Remove and
 * Update all go through FileAt and Unfile, which keep three things in step: the cell's entries,
 * the object's handle, which points at its cell, and the occupancy bits. A query clamps its square
 * to the grid, picks the bits of the wanted kind or of all objects, and tests distances only in
 * cells whose bit is set.
 */
#include "game/world/lut2d.h"

#include <cstdint>
#include <utility>

namespace I3D {

void GridCell::Append(ManagedObject* object) {
    // The entry keeps the address of the position, not a copy: distance tests see an object's
    // present coordinates, while its cell changes only when it is filed again.
    entries_.Append(Entry{object, object->GetKind(), object->GetPos()});
}

const void* GridCell::Remove(ManagedObject* object) {
    for (int32_t i = 0; i < entries_.Count(); ++i) {
        if (entries_.Data()[i].object != object) continue;
        // Read before RemoveAt, which puts another entry in this slot.
        const void* kind = entries_.Data()[i].kind;
        entries_.RemoveAt(i);
        return kind;
    }
    return nullptr;
}

// With entries A, B, C, moving A leaves C, B, A. In an empty cell last is -1 and the loop does not
// run.
bool GridCell::MoveToEnd(ManagedObject* object, const float* pos) {
    Entry* entries = entries_.Data();
    const int32_t last = entries_.Count() - 1;
    for (int32_t i = 0; i <= last; ++i) {
        if (entries[i].object != object) continue;
        std::swap(entries[i], entries[last]);
        entries[last].pos = pos;
        return true;
    }
    return false;
}

bool GridCell::Holds(const void* kind) const {
    for (int32_t i = 0; i < entries_.Count(); ++i)
        if (entries_.Data()[i].kind == kind) return true;
    return false;
}

// Only its address matters. It differs from every real kind and from null, so a free slot matches
// no look-up.
const char LUT2D::kNoKind = 0;

LUT2D::~LUT2D() {
    FreeCells();
}

void LUT2D::FreeCells() {
    delete[] cells_;
    cells_ = nullptr;
    spareBlocks_.clear();
    occupied_.clear();
    // Empty bits mark a slot as free, so this also gives up all registered kinds.
    for (KindBits& k : kindBits_) k.bits.clear();
    for (const void*& kind : trackedKinds_) kind = &kNoKind;
    wordsPerColumn_ = 0;
}

void LUT2D::SetBit(std::vector<uint64_t>& bits, size_t word, uint64_t bit, bool on) {
    bits[word] = on ? (bits[word] | bit) : (bits[word] & ~bit);
}

// With 100 rows a column takes two words, so cell (3, 70) is bit 6 of word 3 * 2 + 1 = 7. An
// emptied cell loses its kind bits here too, which is why Unfile need not clear them separately.
void LUT2D::MarkOccupied(int32_t i, int32_t j, bool occupied) {
    size_t word = size_t(int64_t(i) * wordsPerColumn_ + j / 64);
    uint64_t bit = uint64_t(1) << (j % 64);
    SetBit(occupied_, word, bit, occupied);
    if (!occupied)
        for (KindBits& k : kindBits_)
            if (!k.bits.empty()) SetBit(k.bits, word, bit, false);
}

void LUT2D::MarkKind(int32_t i, int32_t j, const void* kind, bool occupied) {
    // Only filing may claim a slot; clearing a kind that has none does nothing.
    KindBits* k = BitsOfKind(kind, occupied);
    if (!k) return;
    SetBit(k->bits, size_t(int64_t(i) * wordsPerColumn_ + j / 64), uint64_t(1) << (j % 64),
           occupied);
}

LUT2D::KindBits* LUT2D::BitsOfKind(const void* kind, bool registerNew) {
    for (int k = 0; k < kTrackedKinds; ++k)
        if (trackedKinds_[k] == kind) return &kindBits_[k];
    if (!registerNew) return nullptr;
    for (int k = 0; k < kTrackedKinds; ++k) {
        KindBits& slot = kindBits_[k];
        // Slots go to the first kinds filed and are held until FreeCells, even when no object of
        // the kind remains. A kind that finds none free therefore cannot get one later, while
        // objects filed earlier would be absent from its bits.
        if (slot.bits.empty()) {
            slot.kind = kind;
            slot.bits.assign(occupied_.size(), 0);
            trackedKinds_[k] = slot.bits.empty() ? &kNoKind : kind;
            return &slot;
        }
    }
    return nullptr;
}

void LUT2D::Init(int32_t cellsX, int32_t cellsZ, float sizeX, float sizeZ) {
    if (cellsX < 0) cellsX = 0;
    if (cellsZ < 0) cellsZ = 0;
    cellsX_ = cellsX;
    cellsZ_ = cellsZ;
    sizeX_ = sizeX;
    sizeZ_ = sizeZ;
    // With 64 cells over 1024 units this is 0.0625; CellOf first adds half the size, so x = 0
    // falls in column 32.
    cellsPerUnitX_ = float(cellsX) / sizeX;
    cellsPerUnitZ_ = float(cellsZ) / sizeZ;
    FreeCells();
    int64_t count = int64_t(cellsX) * int64_t(cellsZ);
    if (count <= 0) return;
    cells_ = new GridCell[size_t(count)];
    spareBlocks_.reserve(kSpareBlocks);
    // Rounded up to whole words: 64 rows need one, 65 need two. Each column starts on its own
    // word, so one row mask fits all columns.
    wordsPerColumn_ = (cellsZ + 63) / 64;
    occupied_.assign(size_t(int64_t(cellsX) * wordsPerColumn_), 0);
}

const GridCell* LUT2D::Cell(int32_t i, int32_t j) const {
    if (!cells_ || i < 0 || j < 0 || i >= cellsX_ || j >= cellsZ_) return nullptr;
    return &cells_[CellIndex(i, j)];
}

void LUT2D::Add(ManagedObject* object) {
    const float* p = object->GetPos();
    int32_t i, j;
    if (!CellOf(p[0], p[2], i, j)) {
        object->handle = nullptr;
        return;
    }
    FileAt(i, j, object);
}

// The caller has checked that (i, j) lies in the grid; nothing is tested here.
void LUT2D::FileAt(int32_t i, int32_t j, ManagedObject* object) {
    GridCell& cell = cells_[CellIndex(i, j)];
    if (!cell.HasBlock() && !spareBlocks_.empty()) {
        cell.TakeBlock(spareBlocks_.back());
        spareBlocks_.pop_back();
    }
    cell.Append(object);
    object->handle = &cell;
    MarkOccupied(i, j, true);
    // The kind is read back from the new entry, so the bits agree with what queries compare.
    MarkKind(i, j, cell.Entries()[cell.Count() - 1].kind, true);
}

void LUT2D::Remove(ManagedObject* object) {
    if (GridCell* cell = OwnCell(object->handle)) Unfile(cell, object);
}

void LUT2D::Unfile(GridCell* cell, ManagedObject* object) {
    const void* kind = cell->Remove(object);
    object->handle = nullptr;
    // Undoes CellIndex: with 100 rows, index 370 is column 3, row 70.
    const int64_t index = cell - cells_;
    const int32_t i = int32_t(index / cellsZ_), j = int32_t(index % cellsZ_);
    if (cell->Count() == 0) {
        // Over a long battle planes and shells pass most of the grid: an
        // emptied cell keeps no block. A few wait for the next cells to be
        // entered, so that objects moving on do not free and allocate one
        // at every cell they cross.
        if (spareBlocks_.size() < kSpareBlocks)
            cell->GiveBlock(spareBlocks_.emplace_back());
        else
            cell->ReleaseBlock();
        MarkOccupied(i, j, false);
        return;
    }
    // The bit stays while another object of the kind is in the cell; kind is null when the object
    // was not found.
    if (kind && !cell->Holds(kind)) MarkKind(i, j, kind, false);
}

// Remove and Add in one: the position and its cell are looked up once.
void LUT2D::Update(ManagedObject* object) {
    GridCell* cell = OwnCell(object->handle);
    const float* p = object->GetPos();
    int32_t i, j;
    const bool inside = CellOf(p[0], p[2], i, j);
    if (cell) {
        // i and j are read only after inside, since CellOf may leave them unset. If the object is
        // not in the cell, it is filed afresh below.
        if (inside && cell == &cells_[CellIndex(i, j)] && cell->MoveToEnd(object, p)) return;
        Unfile(cell, object);
    }
    if (inside)
        FileAt(i, j, object);
    else
        object->handle = nullptr;
}

void LUT2D::QueryRadius(const float* centre, float radius,
                        GrowableArray<ManagedObject*>& out) const {
    Query(centre, radius, out, nullptr, true);
}

void LUT2D::QueryRadiusOfKind(const float* centre, float radius, GrowableArray<ManagedObject*>& out,
                              const void* kind) const {
    Query(centre, radius, out, kind, false);
}

void LUT2D::Query(const float* centre, float radius, GrowableArray<ManagedObject*>& out,
                  const void* kind, bool anyKind) const {
    if (anyKind)
        QueryOf<true>(centre, radius, out, kind);
    else
        QueryOf<false>(centre, radius, out, kind);
}

// The kind test is settled when the query is compiled, not per entry.
template <bool kAnyKind>
void LUT2D::QueryOf(const float* centre, float radius, GrowableArray<ManagedObject*>& out,
                    const void* kind) const {
    Square square;
    // Without cells, or with a square off the grid or not finite, out is left as it was.
    if (!SquareOf(centre, radius, square)) return;
    const float cx = centre[0], cz = centre[2];
    const int32_t i0 = square.i0, i1 = square.i1, j0 = square.j0, j1 = square.j1;
    const float r2 = radius * radius;
    // Members in locals: appending to out could otherwise reload them
    // after every hit.
    const GridCell* const cells = cells_;
    const int64_t wordsPerColumn = wordsPerColumn_, cellsZ = cellsZ_;
    const uint64_t* const occupied = QueryBits(kind, kAnyKind).data();
    auto visit = [&](const GridCell& cell) __attribute__((always_inline)) {
        const GridCell::Entry* entries = cell.Entries();
        const int32_t count = cell.Count();
        for (int32_t k = 0; k < count; ++k) {
            const GridCell::Entry& entry = entries[k];
            // Needed even with kind bits: a marked cell may hold other kinds too, and an untracked
            // kind is searched through the bits of all objects.
            if (!kAnyKind && entry.kind != kind) continue;
            float dx = entry.pos[0] - cx, dz = entry.pos[2] - cz;
            // Strictly less: with radius 5, an object 3 and 4 units away gives 25 < 25 and is left
            // out.
            if (dx * dx + dz * dz < r2) out.Append(entry.object);
        }
    };
    // The rows from j0 in the first word and up to j1 in the last, the same
    // for every column of the square; rows in increasing order, as a walk
    // over every cell would go. Rows are never negative here, so words and
    // bits are taken unsigned, without sign fix-ups.
    const uint32_t w0 = uint32_t(j0) / 64, w1 = uint32_t(j1) / 64;
    const uint32_t firstBit = uint32_t(j0) % 64, lastBit = uint32_t(j1) % 64;
    const uint64_t firstRows = ~uint64_t(0) << firstBit;
    // Rows 60 to 70 give bits 60 to 63 of word 0 and bits 0 to 6 of word 1. Bit 63 is handled
    // apart because shifting a 64-bit value by 64 is undefined.
    const uint64_t lastRows = lastBit == 63 ? ~uint64_t(0) : (uint64_t(1) << (lastBit + 1)) - 1;
    if (w0 == w1) {
        // Squares of up to 64 rows within one word: most queries.
        const uint64_t rows = firstRows & lastRows;
        for (int64_t i = i0; i <= i1; ++i) {
            const GridCell* column = cells + i * cellsZ + int64_t(w0) * 64;
            // Each round visits the lowest set bit, then bits &= bits - 1 clears it. The loop ends
            // at zero, for which __builtin_ctzll has no defined result.
            for (uint64_t bits = occupied[i * wordsPerColumn + w0] & rows; bits; bits &= bits - 1)
                visit(column[__builtin_ctzll(bits)]);
        }
        return;
    }
    for (int64_t i = i0; i <= i1; ++i) {
        const uint64_t* column = occupied + i * wordsPerColumn;
        for (uint32_t w = w0; w <= w1; ++w) {
            uint64_t bits = column[w];
            // Only the end words are trimmed; those between are taken whole.
            if (w == w0) bits &= firstRows;
            if (w == w1) bits &= lastRows;
            const GridCell* word = cells + i * cellsZ + int64_t(w) * 64;
            for (; bits; bits &= bits - 1) visit(word[__builtin_ctzll(bits)]);
        }
    }
}

}  // namespace I3D
