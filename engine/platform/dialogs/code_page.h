#pragma once
// The ANSI code page of the data and the program's texts (Windows-1252) and
// UTF-16, as dialog templates and media file names carry them.

#include <string>

// Bytes 0x80..0x9F through the code page's table, the others as Latin-1.
std::u16string AnsiToUtf16(const std::string& text);
// The inverse; characters outside the code page become '?'.
std::string Utf16ToAnsi(const std::u16string& text);
