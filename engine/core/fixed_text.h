#pragma once
// Names and texts inside records: a 1024-byte field holding at most 1023
// characters. Every store is a bounded copy that cuts longer texts.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace I3D {

template <size_t N>
class FixedText {
  public:
    static constexpr size_t kCapacity = N - 1;

    FixedText() { text_[0] = '\0'; }
    FixedText(std::string_view text) { Set(text); }  // NOLINT: records assign texts freely
    FixedText& operator=(std::string_view text) {
        Set(text);
        return *this;
    }
    // The INI reader's null ("empty") stores the empty text.
    FixedText(const char* text) { Set(text); }  // NOLINT: as above
    FixedText& operator=(const char* text) {
        Set(text);
        return *this;
    }

    void Set(std::string_view text) {
        size_t n = text.size() < kCapacity ? text.size() : kCapacity;
        if (n) std::memmove(text_, text.data(), n);
        text_[n] = '\0';
    }
    // Null stands for the INI reader's "empty": it stores the empty text.
    void Set(const char* text) { Set(text ? std::string_view(text) : std::string_view()); }

    const char* c_str() const { return text_; }
    std::string_view view() const { return text_; }
    std::string str() const { return text_; }
    size_t size() const { return std::strlen(text_); }
    bool empty() const { return text_[0] == '\0'; }
    char* data() { return text_; }

    bool operator==(std::string_view other) const { return view() == other; }

  private:
    char text_[N];
};

// The 1024-byte field of mission records, types and model texture names.
using Text1024 = FixedText<1024>;

}  // namespace I3D
