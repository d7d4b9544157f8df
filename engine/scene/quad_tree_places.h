#pragma once
// Where each listed instance stands in the quad tree's visible set, by the
// instance's address: an open-addressed table, so that listing and
// unlisting thousands of instances a frame allocates nothing once warm.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace I3D {

class RenderableModel;

class QTVisiblePlaces {
  public:
    struct Place {
        int textureGroup = 0;
        int modelGroup = 0;
        int index = 0;
        int listings = 1;
    };

    bool Empty() const { return count_ == 0; }
    size_t Count() const { return count_; }
    // Forgets every place; the storage is kept.
    void Clear();
    // The instance's place, or null.
    Place* Find(const RenderableModel* instance);
    // The instance's place, made as place when there is none (second: made).
    std::pair<Place*, bool> TryEmplace(const RenderableModel* instance, const Place& place);
    void Erase(const RenderableModel* instance);

  private:
    struct Slot {
        const RenderableModel* instance = nullptr;
        Place place;
    };
    size_t Home(const RenderableModel* instance) const;
    // The instance's slot, or the empty slot where it would go.
    size_t SlotOf(const RenderableModel* instance) const;
    void Grow();

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

}  // namespace I3D
