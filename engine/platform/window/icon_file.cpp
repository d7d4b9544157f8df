// Icons from .ico files: the largest 32- or 24-bit bitmap image. PNG images
// and other depths are skipped; a file without a usable image gives none.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/data_path.h"
#include "engine/platform/window/win_window.h"
#include "engine/platform/window/window_system.h"

namespace {

// Little-endian. The uint8_t casts stop bytes from 0x80 up being sign-extended into the higher
// bits. There is no range check, so callers must first make sure that at + 1 is inside the data.
uint32_t Read16(const std::string& d, size_t at) {
    return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8;
}
uint32_t Read32(const std::string& d, size_t at) {
    return Read16(d, at) | Read16(d, at + 2) << 16;
}

// One bitmap image: header, colour rows bottom-up, then the 1-bit mask.
bool DecodeImage(const std::string& d, size_t at, size_t size, PlatformIcon* icon) {
    // The size tests come before the header read, because || stops at the first true condition. 40
    // is the length of a plain BITMAPINFOHEADER; a PNG image fails here.
    if (size < 40 || at + size > d.size() || Read32(d, at) != 40) return false;
    int32_t width = int32_t(Read32(d, at + 4));
    // The stored height counts the colour rows and the mask rows together, so a 32-pixel icon says
    // 64.
    int32_t height = int32_t(Read32(d, at + 8)) / 2;
    uint32_t bits = Read16(d, at + 14);
    if (width <= 0 || height <= 0 || width > 256 || height > 256) return false;
    if ((bits != 32 && bits != 24) || Read32(d, at + 16) != 0) return false;
    // Rows are padded to four bytes: 17 pixels at 24 bits take 51 bytes, stored as 52. The mask
    // row below is padded likewise, 17 bits becoming 4 bytes.
    size_t rowBytes = ((size_t(width) * bits / 8) + 3) & ~size_t(3);
    size_t maskRow = ((size_t(width) + 31) / 32) * 4;
    size_t pixels = at + 40;
    // A missing or cut-off mask is tolerated, while missing colour rows reject the image.
    bool hasMask = pixels + rowBytes * height + maskRow * height <= at + size;
    if (pixels + rowBytes * height > at + size) return false;
    icon->width = width;
    icon->height = height;
    icon->argb.assign(size_t(width) * height, 0);
    for (int32_t r = 0; r < height; ++r) {
        // Row 0 of the result is the top, which is the last row stored.
        const char* row = d.data() + pixels + rowBytes * size_t(height - 1 - r);
        const char* mask = d.data() + pixels + rowBytes * height + maskRow * size_t(height - 1 - r);
        for (int32_t c = 0; c < width; ++c) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(row + c * (bits / 8));
            uint32_t alpha = bits == 32 ? p[3] : 0xFF;
            // A set mask bit means transparent, with the leftmost pixel in the top bit. 32-bit
            // images carry their own alpha and ignore the mask.
            if (bits == 24 && hasMask && (uint8_t(mask[c / 8]) & (0x80 >> (c % 8)))) alpha = 0;
            icon->argb[size_t(r) * width + c] =
                alpha << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    return true;
}

}  // namespace

bool DecodeIconFile(const std::string& d, PlatformIcon* icon) {
    if (d.size() < 6 || Read16(d, 0) != 0 || Read16(d, 2) != 1) return false;
    uint32_t count = Read16(d, 4);
    PlatformIcon best;
    // A directory shorter than its count ends the loop early instead of failing the file.
    for (uint32_t i = 0; i < count && 6 + 16 * (i + 1) <= d.size(); ++i) {
        size_t entry = 6 + 16 * i;
        size_t size = Read32(d, entry + 8), offset = Read32(d, entry + 12);
        // Comparing against the remaining length avoids the sum offset + size, which could wrap
        // where size_t is 32 bits.
        if (offset >= d.size() || size > d.size() - offset) continue;
        PlatformIcon image;
        // The comparison is strict, so of two images with equal area the earlier one stays.
        if (DecodeImage(d, offset, size, &image) &&
            image.width * image.height > best.width * best.height)
            best = std::move(image);
    }
    // On failure the caller's icon is left untouched.
    if (best.argb.empty()) return false;
    *icon = std::move(best);
    return true;
}

// The instance and the requested size are ignored; the icon keeps the size found in the file.
HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int, int, UINT flags) {
    if (!name || type != IMAGE_ICON || !(flags & LR_LOADFROMFILE)) return nullptr;
    auto data = I3D::ReadDataFile(name);
    PlatformIcon best;
    if (!data || !DecodeIconFile(*data, &best)) return nullptr;
    // Icons live for the whole run, as the classes that hold them do.
    static auto* icons = new std::vector<std::unique_ptr<PlatformIcon>>();
    // Each icon is allocated separately, so handles already given out stay valid when the vector
    // grows. Loading one name twice gives two handles.
    icons->push_back(std::make_unique<PlatformIcon>(std::move(best)));
    return icons->back().get();
}
