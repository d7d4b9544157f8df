#pragma once
// Deletion requests collected during a physics step. The same object may be
// asked for several times in one step (two shells killing one tank, a shell
// hitting a unit and the ground); it is handled once, at the first request,
// and the requests keep their order otherwise.

#include <cstdint>
#include <unordered_map>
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

    // Drain for objects held in list: each distinct requested object that
    // is in list leaves it (the list's last element moves into its place,
    // exactly as GrowableArray::Remove does) and is then destroyed; objects
    // not in list are left alone. Many requests over a long list are served
    // through one index of the list instead of a search per request.
    template <class Destroy>
    void DrainFrom(I3D::GrowableArray<T*>& list, Destroy&& destroy) {
        if (requests_.Count() < kIndexedFrom) {
            Drain([&](T* object) {
                if (list.Remove(object)) destroy(object);
            });
            return;
        }
        std::unordered_map<T*, int32_t> where;
        where.reserve(size_t(list.Count()));
        for (int32_t i = 0; i < list.Count(); ++i) where.try_emplace(list.Data()[i], i);
        Drain([&](T* object) {
            auto found = where.find(object);
            if (found == where.end()) return;
            int32_t i = found->second;
            where.erase(found);
            int32_t last = list.Count() - 1;
            if (i != last) {
                auto [moved, fresh] = where.try_emplace(list.Data()[last], i);
                if (!fresh && moved->second == last) moved->second = i;
            }
            list.RemoveAt(i);
            destroy(object);
        });
    }

  private:
    static constexpr int32_t kIndexedFrom = 8;
    I3D::GrowableArray<T*> requests_;
};

}  // namespace IGAME
