#include "engine/scene/quad_tree_filing.h"

namespace I3D {

namespace {

// The first block holds this many records, each further one as many as all
// before it, so that a few blocks serve any battle.
constexpr size_t kFirstBlock = 1024;

}  // namespace

void QTFilingPool::AddBlock() {
    size_t count = 0;
    for (const Block& block : blocks_) count += block.count;
    if (count < kFirstBlock) count = kFirstBlock;
    Block block{std::make_unique<QTFiling[]>(count), count};
    free_.reserve(free_.size() + count);
    // Handed out from the block's start, so that objects filed together
    // have their records side by side.
    for (size_t i = count; i-- > 0;) free_.push_back(&block.records[i]);
    spans_.push_back(
        Span{reinterpret_cast<uintptr_t>(block.records.get()), count * sizeof(QTFiling)});
    blocks_.push_back(std::move(block));
}

QTFiling* QTFilingPool::Make(ManagedObject* object) {
    if (free_.empty()) AddBlock();
    QTFiling* filing = free_.back();
    free_.pop_back();
    *filing = QTFiling{};
    filing->object = object;
    return filing;
}

void QTFilingPool::Free(QTFiling* filing) {
    filing->object = nullptr;
    free_.push_back(filing);
}

QTFiling* QTFilingPool::Of(const ManagedObject* object) const {
    auto address = reinterpret_cast<uintptr_t>(object->handle);
    if (!address) return nullptr;
    // The block that held the last record asked for first: objects moved
    // one after the other were mostly filed one after the other, into the
    // same block.
    auto in = [address, object](const Span& span, QTFiling*& found) {
        // Below the block the difference wraps round and is too large.
        uintptr_t offset = address - span.first;
        if (offset >= span.bytes) return false;
        auto* filing = reinterpret_cast<QTFiling*>(address);
        found = offset % sizeof(QTFiling) == 0 && filing->object == object ? filing : nullptr;
        return true;
    };
    QTFiling* found = nullptr;
    if (lastSpan_ < spans_.size() && in(spans_[lastSpan_], found)) return found;
    for (size_t s = 0; s < spans_.size(); ++s)
        if (in(spans_[s], found)) {
            lastSpan_ = s;
            return found;
        }
    return nullptr;
}

void QTFilingPool::Clear() {
    free_.clear();
    for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block)
        for (size_t i = block->count; i-- > 0;) {
            block->records[i] = QTFiling{};
            free_.push_back(&block->records[i]);
        }
}

}  // namespace I3D
