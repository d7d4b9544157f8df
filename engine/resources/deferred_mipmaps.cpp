#include "engine/resources/deferred_mipmaps.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/exceptions.h"
#include "engine/resources/color.h"
#include "engine/resources/mip_levels.h"
#include "engine/resources/texel_edit.h"
#include "engine/resources/texture_level.h"

namespace I3D {

namespace {

void DescribeLevel0(IDirect3DTexture8* texture, D3DSURFACE_DESC& desc, const char* text) {
    if (FAILED(texture->GetLevelDesc(0, &desc))) IEX::ThrowText("%s", text);
}

// Rows top to bottom (exclusive); empty when top >= bottom.
struct RowSpan {
    uint32_t top = 0, bottom = 0;
    // The rows of the 2 x 2 blocks under these rows in the level below.
    RowSpan Below(int32_t belowHeight) const {
        return {2 * top, std::min(2 * bottom, uint32_t(belowHeight))};
    }
};

// The rows of the cells that have a place in a level height rows high.
RowSpan SpanOf(const std::vector<uint32_t>& cells, int32_t height) {
    RowSpan span{UINT32_MAX, 0};
    for (uint32_t cell : cells) {
        uint32_t y = cell >> 16;
        if (y >= uint32_t(height)) continue;
        span.top = std::min(span.top, y);
        span.bottom = std::max(span.bottom, y + 1);
    }
    return span;
}

// A level locked at rows, or whole when rows is empty.
LockedLevel Lock(IDirect3DTexture8* texture, DWORD level, int32_t width, int32_t height,
                 RowSpan rows) {
    if (rows.top >= rows.bottom || rows.bottom > uint32_t(height))
        return LockedLevel(texture, UINT(level));
    return LockedLevel(texture, UINT(level), uint32_t(width), rows.top, rows.bottom);
}

constexpr const char* kBrightnessDescText =
    "TextureManager::Brightness: Can't get description of Texture level 0";

}  // namespace

void DeferredMipmaps::Brightness(IDirect3DTexture8* texture, int x, int y, int amount) {
    if (BrightenLevel0(texture, x, y, amount, nullptr) && texture->GetLevelCount() > 1)
        Remember(texture, x, y);
}

void DeferredMipmaps::BrightnessArea(IDirect3DTexture8* texture, int x, int y, int radius,
                                     int amount) {
    D3DSURFACE_DESC desc;
    DescribeLevel0(texture, desc, kBrightnessDescText);
    ForEachTexelOfSquare(desc.Width, desc.Height, x, y, radius,
                         [&](int tx, int ty) { Brightness(texture, tx, ty, amount); });
}

void DeferredMipmaps::Remember(IDirect3DTexture8* texture, int x, int y) {
    D3DSURFACE_DESC desc;
    DescribeLevel0(texture, desc, kBrightnessDescText);
    int32_t width = MipSide(int32_t(desc.Width), 1), height = MipSide(int32_t(desc.Height), 1);
    int32_t cx = x / 2, cy = y / 2;
    // Off an odd edge: no place in level 1, so nothing above changes.
    if (cx >= width || cy >= height) return;
    if (markedWidth_ != width || markedHeight_ != height) {
        Forget();
        marked_.assign((size_t(width) * size_t(height) + 63) / 64, 0);
        markedWidth_ = width;
        markedHeight_ = height;
    }
    const size_t bit = size_t(cy) * size_t(width) + size_t(cx);
    uint64_t& word = marked_[bit / 64];
    const uint64_t mask = uint64_t(1) << (bit % 64);
    if (word & mask) return;
    word |= mask;
    touched_.push_back(uint32_t(cy) << 16 | uint32_t(cx));
}

void DeferredMipmaps::Forget() {
    for (uint32_t cell : touched_) {
        const size_t bit = size_t(cell >> 16) * size_t(markedWidth_) + (cell & 0xFFFF);
        marked_[bit / 64] &= ~(uint64_t(1) << (bit % 64));
    }
    touched_.clear();
}

void DeferredMipmaps::Apply(IDirect3DTexture8* texture) {
    if (touched_.empty()) return;
    std::vector<uint32_t> cells = touched_;
    Forget();
    D3DSURFACE_DESC desc;
    DescribeLevel0(texture, desc,
                   "TextureManager::UpdateMipmaps: Can't get description of Texture level 0");
    DWORD levels = texture->GetLevelCount();
    int32_t belowWidth = int32_t(desc.Width), belowHeight = int32_t(desc.Height);
    for (DWORD L = 1; L < levels && !cells.empty(); ++L) {
        int32_t width = MipSide(belowWidth, 1), height = MipSide(belowHeight, 1);
        // Only the rows of the touched texels and the blocks below them are
        // locked, so a device copies only those rows to its GPU.
        RowSpan rows = SpanOf(cells, height);
        LockedLevel below = Lock(texture, L - 1, belowWidth, belowHeight, rows.Below(belowHeight));
        LockedLevel level = Lock(texture, L, width, height, rows);
        if (!below.Locked() || !below.HasData() || !below.PitchHolds(uint32_t(belowWidth)) ||
            !level.Locked() || !level.HasData() || !level.PitchHolds(uint32_t(width))) {
            IEX::ThrowText("Tank::DrawTracks can't lock texture");
        }
        size_t kept = 0;
        for (uint32_t cell : cells) {
            int32_t x = int32_t(cell & 0xFFFF), y = int32_t(cell >> 16);
            // Falls off an odd edge: no place here, nor in the levels above.
            if (x >= width || y >= height) continue;
            TexelChannels mean = BlockMean(below, belowWidth, belowHeight, 2 * x, 2 * y);
            level.Row(uint32_t(y))[x] = PackColor(mean.a, mean.r, mean.g, mean.b);
            cells[kept++] = uint32_t(y / 2) << 16 | uint32_t(x / 2);
        }
        if (FAILED(level.Unlock()) || FAILED(below.Unlock()))
            IEX::ThrowText("TextureManager::Brightness can't unlock texture");
        cells.resize(kept);
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        belowWidth = width;
        belowHeight = height;
    }
}

}  // namespace I3D
