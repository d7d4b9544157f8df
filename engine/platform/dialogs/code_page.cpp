/*
 * Converts between Windows-1252 and UTF-16 unit by unit, so the result is as long as the input.
 * Both directions share one table for 0x80 to 0x9F, which the way back searches by value.
 */
#include "engine/platform/dialogs/code_page.h"

namespace {

// Windows-1252 bytes 0x80..0x9F. Undefined positions keep their own value,
// as the system's conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::u16string AnsiToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        out += (c >= 0x80 && c <= 0x9F) ? kCp1252High[c - 0x80] : char16_t(c);
    return out;
}

std::string Utf16ToAnsi(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += char(c);
            continue;
        }
        char mapped = '?';
        // U+20AC stands at index 0 and becomes byte 0x80. U+0081 maps to itself, U+0080 is not in
        // the table and gives '?', and a surrogate pair gives two.
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == c) mapped = char(0x80 + i);
        out += mapped;
    }
    return out;
}
