#pragma once
// Deletion requests collected during a physics step. The same object may be
// asked for several times in one step (two shells killing one tank, a shell
// hitting a unit and the ground); it is handled once, at the first request,
// and the requests keep their order otherwise.

#include <cstdint>
#include <vector>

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
        requested_.Reset(requests_.Count());
        requestEntries_.clear();
        DrainEntered([&](T* object, int32_t) { handle(object); });
    }

    // Drain for objects held in list: each distinct requested object that
    // is in list leaves it (the list's last element moves into its place,
    // exactly as GrowableArray::Remove does) and is then destroyed; objects
    // not in list are left alone. Many requests over a long list find their
    // places in one pass over the list instead of a search per request.
    template <class Destroy>
    void DrainFrom(I3D::GrowableArray<T*>& list, Destroy&& destroy) {
        if (requests_.Count() < kIndexedFrom) return DrainBySearch(list, destroy);
        PlaceRequested(list);
        auto none = [](T*, int) {};
        DrainPlaced<0>(list, 0, none, destroy);
    }

    // DrainFrom for a list that holds each object once (as the world's
    // lists do: an object is appended once, when made), whose objects'
    // destruction waits on lines spread over memory, one chain after
    // another. Requests made in the order the list holds their objects (a
    // walk over the list asking for the ones it finds finished) find their
    // places by one comparison an element. Before an object leaves,
    // prepare(other, stage) is called for objects that leave after it:
    // stage s for the one kAheadStep * (s + 1) distinct requests later, so
    // that each stage finds in the cache what the stage above asked for
    // kAheadStep objects before. Only objects found in list when the drain begins are
    // prepared, which are alive until their turn; a stray request is not.
    // A list shorter than aheadFrom drains without: its objects' lines are
    // still in the cache, and asking for them would cost more than it saves.
    template <int Stages, class Prepare, class Destroy>
    void DrainAheadFrom(I3D::GrowableArray<T*>& list, int32_t aheadFrom, Prepare&& prepare,
                        Destroy&& destroy) {
        if (requests_.Count() < kIndexedFrom) return DrainBySearch(list, destroy);
        PlaceRequestedInOrder(list);
        DrainPlaced<Stages>(list, aheadFrom, prepare, destroy);
    }

    // DrainFrom for objects that others point at. Before any of them
    // leaves, forget is called once with a test that is true of exactly
    // the distinct requested objects found in list, so that the pointers
    // at all of them are dropped in one walk over their holders instead of
    // a walk per object. An object requested while draining has a call of
    // its own, with a test true of it alone, before it leaves.
    template <class Forget, class Destroy>
    void DrainFrom(I3D::GrowableArray<T*>& list, Forget&& forget, Destroy&& destroy) {
        if (requests_.Count() == 0) return;
        PlaceRequested(list);
        // Most pointers the test is asked about are at objects that stay:
        // a bit per found object turns nearly all of them away before the
        // table is searched.
        found_.Reset(requests_.Count());
        for (int32_t i = 0; i < requests_.Count(); ++i)
            if (T* object = requests_.Data()[i])
                if (requested_.Find(object)->place >= 0) found_.Add(object);
        forget([this](const T* object) {
            if (!object || !found_.MayHold(object)) return false;
            const Entry* entry = requested_.Find(object);
            return entry && entry->place >= 0;
        });
        auto removeAndDestroy = [&](T* object, int32_t e) {
            Entry& entry = requested_.At(e);
            bool late = entry.place == kNotSeen;
            int32_t i = PlaceOf(entry, list);
            if (i < 0) return;
            if (late) forget([object](const T* other) { return other == object; });
            RemoveAndDestroy(list, i, object, destroy);
        };
        DrainEntered(removeAndDestroy);
    }

  private:
    static constexpr int32_t kIndexedFrom = 8;
    static constexpr int32_t kAheadStep = 2;
    static constexpr int32_t kUnplaced = -1;
    static constexpr int32_t kNotSeen = -2;

    // A set of objects that may answer yes for others: a bit per object,
    // chosen by its address, about 16 bits per object the set is made for,
    // so that a walk over a long list turns nearly every element away by
    // one word, whatever the number of requests, before the table is
    // searched for the few left.
    class ObjectFilter {
      public:
        // The filter as it stands, by value: a walk that also stores into
        // the table keeps it in registers.
        struct Probe {
            const uint64_t* words = nullptr;
            int shift = 58;
            size_t BitOf(const T* object) const {
                return size_t(
                    uint64_t(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull >> shift);
            }
            bool MayHold(const T* object) const {
                size_t b = BitOf(object);
                return (words[b >> 6] >> (b & 63)) & 1;
            }
        };

        void Reset(int32_t objects) {
            size_t bits = 64;
            shift_ = 58;
            while (bits < 16 * size_t(objects)) {
                bits *= 2;
                --shift_;
            }
            words_.assign(bits / 64, 0);
        }
        void Add(const T* object) {
            size_t b = Read().BitOf(object);
            words_[b >> 6] |= uint64_t(1) << (b & 63);
        }
        Probe Read() const { return Probe{words_.data(), shift_}; }
        bool MayHold(const T* object) const { return Read().MayHold(object); }

      private:
        std::vector<uint64_t> words_;
        int shift_ = 58;
    };

    struct Entry {
        T* object = nullptr;
        // Where the object first stands in the drained list; kUnplaced
        // when it is not there, kNotSeen for a request made while draining.
        int32_t place = kNotSeen;
        bool handled = false;
    };

    // The distinct requested objects: a small open-addressed table of
    // entries in order of first request, rebuilt for every drain into the
    // same storage.
    class RequestTable {
      public:
        int32_t Count() const { return int32_t(entries_.size()); }
        Entry& At(int32_t e) { return entries_[size_t(e)]; }
        int32_t IndexOf(const Entry& entry) const { return int32_t(&entry - entries_.data()); }
        void Reset(int32_t expected) {
            entries_.clear();
            size_t slots = 16;
            while (slots < 2 * size_t(expected)) slots *= 2;
            Rehash(slots);
        }
        Entry* Find(const T* object) {
            for (size_t s = Slot(object);; s = (s + 1) & mask_) {
                int32_t e = slots_[s];
                if (e < 0) return nullptr;
                if (entries_[size_t(e)].object == object) return &entries_[size_t(e)];
            }
        }
        // The object's entry, made when it is not there yet.
        Entry& Enter(T* object) {
            size_t s = Slot(object);
            for (;; s = (s + 1) & mask_) {
                int32_t e = slots_[s];
                if (e < 0) break;
                if (entries_[size_t(e)].object == object) return entries_[size_t(e)];
            }
            slots_[s] = int32_t(entries_.size());
            entries_.push_back(Entry{object});
            if (2 * entries_.size() > slots_.size()) Rehash(2 * slots_.size());
            return entries_.back();
        }

      private:
        size_t Slot(const T* object) const {
            uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
            return size_t(h >> 32) & mask_;
        }
        void Rehash(size_t slots) {
            slots_.assign(slots, -1);
            mask_ = slots - 1;
            for (size_t e = 0; e < entries_.size(); ++e) {
                size_t s = Slot(entries_[e].object);
                while (slots_[s] >= 0) s = (s + 1) & mask_;
                slots_[s] = int32_t(e);
            }
        }

        std::vector<Entry> entries_;
        std::vector<int32_t> slots_;
        size_t mask_ = 0;
    };

    // Few requests: each searches the list.
    template <class Destroy>
    void DrainBySearch(I3D::GrowableArray<T*>& list, Destroy& destroy) {
        Drain([&](T* object) {
            if (list.Remove(object)) destroy(object);
        });
    }

    // The drain of objects whose places are known, preparing the ones
    // ahead when list holds aheadFrom or more (see DrainAheadFrom).
    template <int Stages, class Prepare, class Destroy>
    void DrainPlaced(I3D::GrowableArray<T*>& list, int32_t aheadFrom, Prepare& prepare,
                     Destroy& destroy) {
        const int32_t placed = list.Count() >= aheadFrom ? requested_.Count() : 0;
        auto removeAndDestroy = [&](T* object, int32_t e) {
            for (int s = 0; s < Stages; ++s) {
                const int32_t ahead = e + kAheadStep * (s + 1);
                if (ahead >= placed) break;
                const Entry& next = requested_.At(ahead);
                if (next.place >= 0) prepare(next.object, s);
            }
            int32_t i = PlaceOf(requested_.At(e), list);
            if (i >= 0) RemoveAndDestroy(list, i, object, destroy);
        };
        DrainEntered(removeAndDestroy);
    }

    // Drain over the entries already made: handle(object, entry index).
    // The requests entered before the drain have their entries at hand.
    template <class Handle>
    void DrainEntered(Handle&& handle) {
        const int32_t entered = int32_t(requestEntries_.size());
        for (int32_t i = 0; i < requests_.Count(); ++i) {
            T* object = requests_.Data()[i];
            if (object == nullptr) continue;
            const int32_t e = i < entered ? requestEntries_[size_t(i)]
                                          : requested_.IndexOf(requested_.Enter(object));
            Entry& entry = requested_.At(e);
            if (entry.handled) continue;
            // Set before handling: handling may add entries and move them.
            entry.handled = true;
            handle(object, e);
        }
        requests_.SetCount(0);
        requestEntries_.clear();
    }

    // Enters every requested object as not in the list, remembering each
    // request's entry, and makes the filter of them.
    void EnterRequested() {
        const int32_t count = requests_.Count();
        requested_.Reset(count);
        filter_.Reset(count);
        requestEntries_.assign(size_t(count), -1);
        for (int32_t i = 0; i < count; ++i) {
            T* object = requests_.Data()[i];
            if (!object) continue;
            Entry& entry = requested_.Enter(object);
            entry.place = kUnplaced;
            requestEntries_[size_t(i)] = requested_.IndexOf(entry);
            filter_.Add(object);
        }
    }

    // Enters every requested object, then one pass over list: each learns
    // where it first stands; the pass ends once all of them have.
    void PlaceRequested(const I3D::GrowableArray<T*>& list) {
        EnterRequested();
        PlaceByFilter(list, requested_.Count());
    }

    // PlaceRequested for a list that holds each object once, so that the
    // first place found for an object is its only one. The objects in order
    // of first request are looked for each after the one before, one
    // comparison an element; from the first not found that way (not in the
    // list, or before the one found last) the rest are placed by the pass.
    void PlaceRequestedInOrder(const I3D::GrowableArray<T*>& list) {
        EnterRequested();
        T* const* elements = list.Data();
        const int32_t count = list.Count(), entries = requested_.Count();
        int32_t e = 0;
        for (int32_t from = 0; e < entries; ++e) {
            Entry& entry = requested_.At(e);
            const int32_t i = FindFrom(elements, from, count, entry.object);
            if (i < 0) break;
            entry.place = i;
            from = i + 1;
        }
        if (e < entries) PlaceByFilter(list, entries - e);
    }

    // The first place at or after from that holds object, or -1.
    static int32_t FindFrom(T* const* elements, int32_t from, int32_t count, const T* object) {
        int32_t i = from;
        // Four at a time, with one branch for the four.
        for (; i + 4 <= count; i += 4)
            if ((elements[i] == object) | (elements[i + 1] == object) |
                (elements[i + 2] == object) | (elements[i + 3] == object))
                break;
        for (; i < count; ++i)
            if (elements[i] == object) return i;
        return -1;
    }

    // One pass over list, until the unplaced entries have learnt where
    // they first stand.
    void PlaceByFilter(const I3D::GrowableArray<T*>& list, int32_t unplaced) {
        const typename ObjectFilter::Probe filter = filter_.Read();
        T* const* elements = list.Data();
        const int32_t count = list.Count();
        for (int32_t i = 0; i < count && unplaced > 0; ++i) {
            if (!filter.MayHold(elements[i])) continue;
            Entry* entry = requested_.Find(elements[i]);
            if (entry && entry->place == kUnplaced) {
                entry->place = i;
                --unplaced;
            }
        }
    }

    // The object's place now; a place the list no longer confirms (or a
    // request made while draining) is searched for.
    static int32_t PlaceOf(const Entry& entry, const I3D::GrowableArray<T*>& list) {
        int32_t i = entry.place;
        if (i == kUnplaced) return -1;
        if (i >= 0 && i < list.Count() && list.Data()[i] == entry.object) return i;
        return list.Find(entry.object);
    }

    // Takes the object at place i out of list, as GrowableArray::Remove
    // would (the last element moves into its place), then destroys it.
    template <class Destroy>
    void RemoveAndDestroy(I3D::GrowableArray<T*>& list, int32_t i, T* object, Destroy& destroy) {
        int32_t last = list.Count() - 1;
        list.RemoveAt(i);
        if (i != last) MovedTo(list.Data()[i], i);
        destroy(object);
    }

    // The list's last element moved to place i: where it first stands
    // may now be i.
    void MovedTo(T* moved, int32_t i) {
        // Requests made while draining are not in the filter, but have no
        // place to correct.
        if (!filter_.MayHold(moved)) return;
        Entry* entry = requested_.Find(moved);
        if (!entry || entry->handled) return;
        if (entry->place == kUnplaced || entry->place > i) entry->place = i;
    }

    I3D::GrowableArray<T*> requests_;
    // The entry of each request entered before the drain (-1 for none).
    std::vector<int32_t> requestEntries_;
    RequestTable requested_;
    ObjectFilter filter_;
    ObjectFilter found_;
};

}  // namespace IGAME
