#pragma once
// The system's one container: a block of elements with a signed 32-bit count
// and capacity. Access at or past the end extends the array (there is no
// bounds error), so indexes that come from data files must go through
// CheckedGet, never through the operator.

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace I3D {

template <class T>
class GrowableArray {
  public:
    GrowableArray() = default;
    explicit GrowableArray(int32_t capacity) { Reserve(capacity); }
    GrowableArray(const GrowableArray& other) { CopyFrom(other); }
    GrowableArray(GrowableArray&& other) noexcept { Swap(other); }
    GrowableArray& operator=(const GrowableArray& other) {
        if (this != &other) {
            GrowableArray copy(other);
            Swap(copy);
        }
        return *this;
    }
    GrowableArray& operator=(GrowableArray&& other) noexcept {
        if (this != &other) {
            GrowableArray empty;
            Swap(empty);
            Swap(other);
        }
        return *this;
    }
    ~GrowableArray() { delete[] elements_; }

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    T* Data() { return elements_; }
    const T* Data() const { return elements_; }

    // The "at" rule: i >= count makes count i + 1, growing the block first
    // when i >= capacity. A negative index is a programming error.
    T& operator[](int32_t i) {
        if (i < 0) std::abort();
        if (i >= capacity_) Grow(i);
        if (i >= count_) count_ = i + 1;
        return elements_[i];
    }
    // Reading through a const array never extends it.
    const T& operator[](int32_t i) const {
        if (i < 0 || i >= count_) std::abort();
        return elements_[i];
    }

    // Indexes from data: outside [0, count) gives the fallback and the
    // array stays as it is.
    const T& CheckedGet(int64_t i, const T& fallback) const {
        return (i >= 0 && i < count_) ? elements_[i] : fallback;
    }
    bool InRange(int64_t i) const { return i >= 0 && i < count_; }

    T& Append(const T& value) { return (*this)[count_] = value; }
    T& Append(T&& value) { return (*this)[count_] = std::move(value); }

    // Makes room for index n - 1, then count = n; the capacity never shrinks.
    void SetCount(int32_t n) {
        if (n < 0) std::abort();
        if (n > 0) (void)(*this)[n - 1];
        count_ = n;
    }

    // Removes the first element equal to value by moving the last element
    // into its place; the order of the others changes.
    bool Remove(const T& value) {
        for (int32_t i = 0; i < count_; ++i) {
            if (elements_[i] == value) {
                RemoveAt(i);
                return true;
            }
        }
        return false;
    }
    void RemoveAt(int32_t i) {
        if (i < 0 || i >= count_) return;
        if (i != count_ - 1) elements_[i] = std::move(elements_[count_ - 1]);
        elements_[count_ - 1] = T();
        --count_;
    }

    // Gives the block back once nothing is left in it, for arrays that
    // empty and fill again in many places (a list per cell or node) and
    // would otherwise each keep their largest block for good.
    void ReleaseIfEmpty() {
        if (count_ == 0) *this = GrowableArray();
    }

    int32_t Find(const T& value) const {
        for (int32_t i = 0; i < count_; ++i)
            if (elements_[i] == value) return i;
        return -1;
    }

    T* begin() { return elements_; }
    T* end() { return elements_ + count_; }
    const T* begin() const { return elements_; }
    const T* end() const { return elements_ + count_; }

  private:
    void Reserve(int32_t capacity) {
        if (capacity > capacity_) Reallocate(capacity);
    }
    void Grow(int32_t i) {
        // Twice the index asked for, or i + 1 from an empty block. Kept in
        // 64 bits so that a large index fails cleanly instead of wrapping.
        int64_t wanted = capacity_ == 0 ? int64_t(i) + 1 : int64_t(i) * 2;
        if (wanted <= i) wanted = int64_t(i) + 1;
        if (wanted > INT32_MAX) wanted = INT32_MAX;
        Reallocate(int32_t(wanted));
    }
    void Reallocate(int32_t capacity) {
        T* block = new T[capacity]();
        for (int32_t k = 0; k < count_; ++k) block[k] = std::move(elements_[k]);
        delete[] elements_;
        elements_ = block;
        capacity_ = capacity;
    }
    void CopyFrom(const GrowableArray& other) {
        if (other.capacity_ > 0) {
            elements_ = new T[other.capacity_]();
            capacity_ = other.capacity_;
        }
        for (int32_t k = 0; k < other.count_; ++k) elements_[k] = other.elements_[k];
        count_ = other.count_;
    }
    void Swap(GrowableArray& other) noexcept {
        std::swap(elements_, other.elements_);
        std::swap(count_, other.count_);
        std::swap(capacity_, other.capacity_);
    }

    T* elements_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

}  // namespace I3D
