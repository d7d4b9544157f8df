#pragma once
// A value for each of a set of objects, by the object's address: an
// open-addressed table with linear probing, at most half full, so that
// adding and removing thousands of objects a frame or step allocates nothing
// once warm and every search ends soon at an empty slot.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace I3D {

template <class Key, class Value>
class AddressTable {
  public:
    bool Empty() const { return count_ == 0; }
    size_t Count() const { return count_; }

    // Forgets every entry; the storage is kept.
    void Clear() {
        if (count_ == 0) return;
        for (Slot& slot : slots_) slot.key = nullptr;
        count_ = 0;
    }

    // The key's value, or null.
    Value* Find(const Key* key) {
        if (count_ == 0) return nullptr;
        Slot& slot = slots_[SlotOf(key)];
        return slot.key ? &slot.value : nullptr;
    }

    // The key's value, made as value when there is none (second: made).
    std::pair<Value*, bool> TryEmplace(const Key* key, const Value& value) {
        if (2 * (count_ + 1) > slots_.size()) Grow();
        Slot& slot = slots_[SlotOf(key)];
        if (slot.key) return {&slot.value, false};
        slot.key = key;
        slot.value = value;
        ++count_;
        return {&slot.value, true};
    }

    // The entries after the freed slot that could not sit in their home
    // slot move back into it, so that no search stops early at the gap.
    void Erase(const Key* key) {
        if (count_ == 0) return;
        size_t hole = SlotOf(key);
        if (!slots_[hole].key) return;
        for (size_t j = (hole + 1) & mask_; slots_[j].key; j = (j + 1) & mask_) {
            size_t home = Home(slots_[j].key);
            if (((j - home) & mask_) >= ((j - hole) & mask_)) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole].key = nullptr;
        --count_;
    }

  private:
    struct Slot {
        const Key* key = nullptr;
        Value value{};
    };

    size_t Home(const Key* key) const {
        uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return size_t(h >> 32) & mask_;
    }
    // The key's slot, or the empty slot where it would go.
    size_t SlotOf(const Key* key) const {
        size_t s = Home(key);
        while (slots_[s].key && slots_[s].key != key) s = (s + 1) & mask_;
        return s;
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& slot : old)
            if (slot.key) slots_[SlotOf(slot.key)] = slot;
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

}  // namespace I3D
