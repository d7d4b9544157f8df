// Arbitrary bytes as a bitmap, and as a colour bitmap with an alpha bitmap
// of its own size: the reader must refuse or decode, never read outside the
// file, and the mip chain must stay inside every level.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/resources/bitmap.h"
#include "engine/resources/mip_levels.h"
#include "engine/resources/texel_decoder.h"
#include "engine/resources/texture_flags.h"

namespace {

// Decoding a full 8192 x 8192 picture per input would only slow the search.
constexpr int64_t kMaxFuzzTexels = 1 << 16;

void Decode(const I3D::Bitmap& colour, const I3D::Bitmap* alpha, uint32_t flags) {
    if (!colour.HasPixelRows() || int64_t(colour.Width()) * colour.Height() > kMaxFuzzTexels)
        return;
    I3D::TexelImage image;
    if (!I3D::DecodeTexels(colour, alpha, flags, image)) return;
    if (flags & I3D::AlphaCCBilinearOptimize) I3D::BleedIntoTransparent(image);
    for (int level = 1; image.width > 1 || image.height > 1; ++level) {
        image = I3D::NextMipLevel(image, level, flags);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    uint32_t flags = size > 0 ? uint32_t(data[size - 1]) * 0x0101u : 0;
    I3D::Bitmap colour;
    if (I3D::Bitmap::Parse(bytes, colour) != I3D::BitmapStatus::Ok) return 0;
    Decode(colour, nullptr, flags);

    // The second half of the input as an alpha bitmap.
    I3D::Bitmap alpha;
    if (I3D::Bitmap::Parse(bytes.substr(size / 2), alpha) == I3D::BitmapStatus::Ok &&
        alpha.HasPixelRows() && alpha.Width() == colour.Width() &&
        alpha.Height() == colour.Height()) {
        Decode(colour, &alpha, flags);
    }
    return 0;
}
