// Arbitrary bytes as the program's icon file: the reader must give an
// image it decoded completely or nothing, never read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/platform/window/window_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlatformIcon icon;
    if (!DecodeIconFile(std::string(reinterpret_cast<const char*>(data), size), &icon)) return 0;
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.argb.size() != size_t(icon.width) * size_t(icon.height))
        std::abort();
    return 0;
}
