#pragma once
// Where the quad tree filed a managed object, kept in a record the object's
// handle points at: the column and row of its leaf, the leaf's bounds and
// the object's place in the list of every node on its path. Moving and
// withdrawing an object read its record and the lists on its path, which
// the leaf's column and row locate, and look nothing up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scene/managed_object.h"

namespace I3D {

// One line of the cache per record.
struct alignas(64) QTFiling {
    static constexpr int kMaxLevels = 7;

    // Closed ranges, as the nodes test them; false while the object has no
    // leaf.
    bool LeafContains(float x, float z) const {
        return minX <= x && x <= maxX && minZ <= z && z <= maxZ;
    }

    // Null while the record is free.
    ManagedObject* object = nullptr;
    float minX = 1, maxX = 0, minZ = 1, maxZ = 0;
    // The leaf among the nodes of the deepest level.
    int32_t column = 0;
    int32_t row = 0;
    // By level below the patch level, down to the node's.
    int32_t index[kMaxLevels] = {};
};
static_assert(sizeof(QTFiling) == 64, "a filing is one line of the cache");

// An entry in a node's list: the object and its filing, so that an entry
// moved within the list corrects its record without reading the object.
struct QTListing {
    ManagedObject* object = nullptr;
    QTFiling* filing = nullptr;
};

// The records of one tree, in blocks that never move, so that handles stay
// valid while the tree lives.
class QTFilingPool {
  public:
    QTFilingPool() = default;
    QTFilingPool(const QTFilingPool&) = delete;
    QTFilingPool& operator=(const QTFilingPool&) = delete;

    // A fresh record for object; its handle is left as it is.
    QTFiling* Make(ManagedObject* object);
    void Free(QTFiling* filing);
    // The record the object's handle points at, when that is one of this
    // pool's records and filed for this object; null for an empty handle, a
    // stale one or another manager's.
    QTFiling* Of(const ManagedObject* object) const;
    // Frees every record; the blocks are kept for the next tree.
    void Clear();

  private:
    struct Block {
        std::unique_ptr<QTFiling[]> records;
        size_t count = 0;
    };
    void AddBlock();

    // Where each block lies, for Of: first address and length in bytes
    // side by side, so that the test for one block is a subtraction and a
    // comparison within a line or two of the cache.
    struct Span {
        uintptr_t first = 0;
        uintptr_t bytes = 0;
    };

    std::vector<Block> blocks_;
    std::vector<Span> spans_;
    // The block Of found last.
    mutable size_t lastSpan_ = 0;
    std::vector<QTFiling*> free_;
};

}  // namespace I3D
