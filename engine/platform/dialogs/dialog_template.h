#pragma once
// Reading an in-memory dialog template (the header, then one record per
// control, every record on a 4-byte boundary, strings in UTF-16) back into
// what the dialog shows.

#include <cstdint>
#include <string>
#include <vector>

struct DialogControl {
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    uint16_t id = 0;
    uint16_t classAtom = 0;  // 0x0080 button, 0x0081 edit, 0x0082 static; 0 for a named class
    std::u16string className;
    std::u16string text;
};

struct DialogLayout {
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::u16string title;
    std::vector<DialogControl> controls;
};

constexpr uint16_t kButtonClass = 0x0080;
constexpr uint16_t kEditClass = 0x0081;
constexpr uint16_t kStaticClass = 0x0082;

// The template must be well formed: it comes from the program itself.
DialogLayout ReadDialogTemplate(const void* dialogTemplate);

// UTF-16 to the UTF-8 the display takes.
std::string Utf16ToUtf8(const std::u16string& text);
