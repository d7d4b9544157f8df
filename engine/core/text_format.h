#pragma once
// printf-style formatting into an owned string: no fixed buffer can be
// overrun by a long name.

#include <cstdarg>
#include <string>
#include <string_view>

namespace I3D {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// ASCII comparison without regard to letter case.
bool EqualsNoCase(const char* a, const char* b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// The C library's leading-number conversions the data files rely on
// ("12abc" is 12, "x" is 0), in the "C" locale.
int ParseInt(const char* text);
float ParseFloat(const char* text);
double ParseDouble(const char* text);
// True exactly for "true" in any letter case.
bool ParseBool(const char* text);

}  // namespace I3D
