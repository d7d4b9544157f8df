#include "engine/scene/quad_tree_places.h"

namespace I3D {

size_t QTVisiblePlaces::Home(const RenderableModel* instance) const {
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(instance)) * 0x9E3779B97F4A7C15ull;
    return size_t(h >> 32) & mask_;
}

size_t QTVisiblePlaces::SlotOf(const RenderableModel* instance) const {
    size_t s = Home(instance);
    while (slots_[s].instance && slots_[s].instance != instance) s = (s + 1) & mask_;
    return s;
}

void QTVisiblePlaces::Clear() {
    if (count_ == 0) return;
    for (Slot& slot : slots_) slot.instance = nullptr;
    count_ = 0;
}

QTVisiblePlaces::Place* QTVisiblePlaces::Find(const RenderableModel* instance) {
    if (count_ == 0) return nullptr;
    Slot& slot = slots_[SlotOf(instance)];
    return slot.instance ? &slot.place : nullptr;
}

std::pair<QTVisiblePlaces::Place*, bool> QTVisiblePlaces::TryEmplace(
    const RenderableModel* instance, const Place& place) {
    // At most half full, so that every search ends soon at an empty slot.
    if (2 * (count_ + 1) > slots_.size()) Grow();
    Slot& slot = slots_[SlotOf(instance)];
    if (slot.instance) return {&slot.place, false};
    slot.instance = instance;
    slot.place = place;
    ++count_;
    return {&slot.place, true};
}

// The entries after the freed slot that could not sit in their home slot
// move back into it, so that no search stops early at the gap.
void QTVisiblePlaces::Erase(const RenderableModel* instance) {
    if (count_ == 0) return;
    size_t hole = SlotOf(instance);
    if (!slots_[hole].instance) return;
    for (size_t j = (hole + 1) & mask_; slots_[j].instance; j = (j + 1) & mask_) {
        size_t home = Home(slots_[j].instance);
        if (((j - home) & mask_) >= ((j - hole) & mask_)) {
            slots_[hole] = slots_[j];
            hole = j;
        }
    }
    slots_[hole].instance = nullptr;
    --count_;
}

void QTVisiblePlaces::Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old)
        if (slot.instance) slots_[SlotOf(slot.instance)] = slot;
}

}  // namespace I3D
