#pragma once
// Deletion requests collected during a physics step. The same object may be
// asked for several times in one step (two shells killing one tank, a shell
// hitting a unit and the ground); it is handled once, at the first request,
// and the requests keep their order otherwise.

#include <cstdint>
#include <unordered_set>

#include "engine/core/growable_array.h"

namespace IGAME {

template <class T>
class DeletionList {
  public:
    void Request(T* object) { requests_.Append(object); }
    int32_t Count() const { return requests_.Count(); }
    const I3D::GrowableArray<T*>& Requests() const { return requests_; }
    void Clear() { requests_.SetCount(0); }

    // Calls handle once for every distinct requested object, in the order of
    // first request, then empties the list. Requests made while handling
    // (by index, re-reading the count) are handled in the same pass.
    template <class Handle>
    void Drain(Handle&& handle) {
        std::unordered_set<T*> done;
        for (int32_t i = 0; i < requests_.Count(); ++i) {
            T* object = requests_.Data()[i];
            if (object == nullptr || !done.insert(object).second) continue;
            handle(object);
        }
        requests_.SetCount(0);
    }

  private:
    I3D::GrowableArray<T*> requests_;
};

}  // namespace IGAME
