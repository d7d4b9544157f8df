/*
 * Formats text by measuring first and writing second, and reads numbers and flags from C strings
 * that may be null. The parsers share their work: ParseFloat narrows what ParseDouble returns, and
 * ParseBool relies on the case-blind comparison.
 */
#include "engine/core/text_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace I3D {

std::string VFormat(const char* format, va_list args) {
    va_list copy;
    // The measuring pass uses up the list it reads, so it gets a copy and args stays fresh for the
    // writing pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // A negative n, an encoding error, ends as an empty string too.
    if (n > 0) {
        out.resize(size_t(n));
        std::vsnprintf(out.data(), size_t(n) + 1, format, args);
    }
    return out;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = VFormat(format, args);
    va_end(args);
    return out;
}

static char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool EqualsNoCase(const char* a, const char* b) {
    return EqualsNoCase(std::string_view(a ? a : ""), std::string_view(b ? b : ""));
}

int ParseInt(const char* text) {
    if (!text) return 0;
    // strtol saturates on overflow where atoi would be undefined.
    long v = std::strtol(text, nullptr, 10);
    // Where long has 64 bits, "3000000000" is parsed whole and cut to 2147483647 here.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int(v);
}

double ParseDouble(const char* text) {
    return text ? std::strtod(text, nullptr) : 0.0;
}

float ParseFloat(const char* text) {
    return float(ParseDouble(text));
}

bool ParseBool(const char* text) {
    return text && EqualsNoCase(text, "true");
}

}  // namespace I3D
