#include "engine/resources/deferred_mipmaps.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#include "engine/core/exceptions.h"
#include "engine/resources/color.h"
#include "engine/resources/mip_levels.h"
#include "engine/resources/texel_edit.h"
#include "engine/resources/texture_level.h"

namespace I3D {

namespace {

// Rows top to bottom (exclusive); empty when top >= bottom.
struct RowSpan {
    uint32_t top = 0, bottom = 0;
    // The rows of the 2 x 2 blocks under these rows in the level below.
    RowSpan Below(int32_t belowHeight) const {
        return {2 * top, std::min(2 * bottom, uint32_t(belowHeight))};
    }
};

// A level locked at rows, or whole when rows is empty.
void Lock(std::optional<LockedLevel>& locked, IDirect3DTexture8* texture, DWORD level,
          int32_t width, int32_t height, RowSpan rows) {
    if (rows.top >= rows.bottom || rows.bottom > uint32_t(height))
        locked.emplace(texture, UINT(level));
    else
        locked.emplace(texture, UINT(level), uint32_t(width), rows.top, rows.bottom);
}

// Levels below this width fit the caches and gain nothing from prefetching.
constexpr int32_t kPrefetchedWidth = 64;

// MipSide(side, 1), without a call per side and level.
int32_t HalfSide(int32_t side) {
    const int32_t half = side >> 1;
    return half < 1 ? 1 : half;
}

size_t WordsPerRow(int32_t width) {
    return (size_t(width) + 63) / 64;
}

// One bit per texel of a level, row by row in rows of whole words, then one
// bit per row that holds any, so that a walk skips the empty rows without
// reading them; no bit lies outside the level.
struct MarkedTexels {
    uint64_t* words = nullptr;
    size_t wordsPerRow = 0;
    uint64_t* rowWords = nullptr;
    RowSpan rows{UINT32_MAX, 0};

    // The words a level of width x height takes.
    static size_t Size(int32_t width, int32_t height) {
        return WordsPerRow(width) * size_t(height) + (size_t(height) + 63) / 64;
    }
    static MarkedTexels Of(uint64_t* words, int32_t width, int32_t height, RowSpan rows) {
        const size_t perRow = WordsPerRow(width);
        return {words, perRow, words + perRow * size_t(height), rows};
    }

    bool Empty() const { return rows.top >= rows.bottom; }
    uint64_t* Row(uint32_t y) const { return words + size_t(y) * wordsPerRow; }
    void Mark(uint32_t x, uint32_t y) {
        Row(y)[x / 64] |= uint64_t(1) << (x % 64);
        MarkRow(y);
    }
    // Row y holds marks (made directly in its words).
    void MarkRow(uint32_t y) {
        rowWords[y / 64] |= uint64_t(1) << (y % 64);
        rows.top = std::min(rows.top, y);
        rows.bottom = std::max(rows.bottom, y + 1);
    }
    void ClearRows(uint32_t top, uint32_t bottom) {
        if (top >= bottom) return;
        std::fill(Row(top), Row(bottom), 0);
        std::fill(rowWords + top / 64, rowWords + (bottom + 63) / 64, 0);
    }
};

// Rebuilds the marked texels of one row of a level, clearing their marks,
// from whole blocks of the rows top and bottom below; with kAbove, marks the
// texel above each in above, a row of the next level twice as narrow (so
// that every texel has its place there). Whether the row held any marks.
template <bool kAbove>
bool MeanRow(uint64_t* row, size_t words, uint32_t* out, const uint32_t* top,
             const uint32_t* bottom, uint64_t* above) {
    bool any = false;
    for (size_t w = 0; w < words; ++w) {
        uint64_t bits = row[w];
        if (!bits) continue;
        row[w] = 0;
        any = true;
        for (; bits; bits &= bits - 1) {
            const uint32_t x = uint32_t(w * 64) + uint32_t(std::countr_zero(bits));
            out[x] = WholeBlockMean(top + 2 * x, bottom + 2 * x);
            if (kAbove) above[x / 128] |= uint64_t(1) << (x / 2 % 64);
        }
    }
    return any;
}

}  // namespace

void DeferredMipmaps::BrightnessSlowly(IDirect3DTexture8* texture, int x, int y, int amount) {
    Describe(texture);
    if (x < 0 || y < 0 || uint32_t(x) >= width0_ || uint32_t(y) >= height0_) return;
    if (heldCount_ >= kHeldEdits) MakeHeldEdits(texture);
    Hold(uint32_t(x), uint32_t(y), amount);
}

void DeferredMipmaps::BrightnessArea(IDirect3DTexture8* texture, int x, int y, int radius,
                                     int amount) {
    Describe(texture);
    ForEachTexelOfSquare(width0_, height0_, x, y, radius,
                         [&](int tx, int ty) { Brightness(texture, tx, ty, amount); });
}

void DeferredMipmaps::Describe(IDirect3DTexture8* texture) {
    if (texture == described_) return;
    // What is held for another texture means nothing for this one.
    Forget();
    const D3DSURFACE_DESC desc = DescribeLevel0ForBrightness(texture);
    described_ = texture;
    width0_ = desc.Width;
    height0_ = desc.Height;
    width1_ = MipSide(int32_t(desc.Width), 1);
    height1_ = MipSide(int32_t(desc.Height), 1);
    levels_ = texture->GetLevelCount();
}

void DeferredMipmaps::MakeHeldEdits(IDirect3DTexture8* texture) {
    if (heldCount_ == 0) return;
    // Only the rows of the edits are locked, so a device copies only those.
    LockedLevel level(texture, 0, width0_, heldTop_, heldBottom_);
    if (!level.Locked() || !level.HasData() || !level.PitchHolds(width0_)) {
        Clear();
        IEX::ThrowText("TextureManager::Brightness can't lock texture");
    }
    const bool climbs = levels_ > 1;
    if (climbs && (markedWidth_ != width1_ || markedHeight_ != height1_)) {
        marked_.assign(MarkedTexels::Size(width1_, height1_), 0);
        markedWidth_ = width1_;
        markedHeight_ = height1_;
        markedTop_ = markedBottom_ = 0;
    }
    MarkedTexels marks =
        MarkedTexels::Of(marked_.data(), width1_, height1_, {markedTop_, markedBottom_});
    if (marks.Empty()) marks.rows = {UINT32_MAX, 0};
    // The edits are spread over the level: their lines are asked for all at
    // once, so that their misses overlap.
    for (size_t i = 0; i < heldCount_; ++i)
        __builtin_prefetch(level.Row(held_[i].y) + held_[i].x, 1);
    for (size_t i = 0; i < heldCount_; ++i) {
        const Edit edit = held_[i];
        uint32_t& texel = level.Row(edit.y)[edit.x];
        texel = AddBrightness(texel, edit.amount);
        // Off an odd edge: no place in level 1, so nothing above changes.
        const uint32_t cx = edit.x / 2, cy = edit.y / 2;
        if (climbs && cx < uint32_t(width1_) && cy < uint32_t(height1_)) marks.Mark(cx, cy);
    }
    if (!marks.Empty()) {
        markedTop_ = marks.rows.top;
        markedBottom_ = marks.rows.bottom;
    }
    DropHeldEdits();
    if (FAILED(level.Unlock())) {
        Clear();
        IEX::ThrowText("TextureManager::Brightness can't unlock texture");
    }
}

void DeferredMipmaps::Forget() {
    DropHeldEdits();
    if (Pending()) {
        MarkedTexels::Of(marked_.data(), markedWidth_, markedHeight_, {})
            .ClearRows(markedTop_, markedBottom_);
    }
    markedTop_ = markedBottom_ = 0;
    described_ = nullptr;
}

void DeferredMipmaps::Clear() {
    DropHeldEdits();
    std::fill(marked_.begin(), marked_.end(), 0);
    std::fill(climbing_.begin(), climbing_.end(), 0);
    markedTop_ = markedBottom_ = 0;
}

// Level by level, each marked texel is rebuilt from its block in the level
// below and marks the texel above it in the next level; the marks of one
// level are cleared row by row as they are taken.
void DeferredMipmaps::Apply(IDirect3DTexture8* texture) {
    if (!Pending()) return;
    if (texture != described_) {
        Forget();
        return;
    }
    MakeHeldEdits(texture);
    if (markedTop_ >= markedBottom_) return;
    const DWORD levels = levels_;
    MarkedTexels marks =
        MarkedTexels::Of(marked_.data(), markedWidth_, markedHeight_, {markedTop_, markedBottom_});
    // Level 2 is the largest level climbing_ holds; level 3 goes back into
    // marked_, which is all zero by then, and so on in turn.
    std::vector<uint64_t>* spare = &climbing_;
    int32_t belowWidth = int32_t(width0_), belowHeight = int32_t(height0_);
    // Level L is locked once, in locks[L % 2]: as the level rebuilt, with
    // the rows of the blocks above it too, and then as the level below the
    // next one, instead of twice.
    std::optional<LockedLevel> locks[2];
    for (DWORD L = 1; L < levels && !marks.Empty(); ++L) {
        const int32_t width = HalfSide(belowWidth), height = HalfSide(belowHeight);
        const bool climbs = L + 1 < levels;
        const int32_t nextWidth = HalfSide(width), nextHeight = HalfSide(height);
        MarkedTexels next;
        if (climbs) {
            const size_t size = MarkedTexels::Size(nextWidth, nextHeight);
            if (spare->size() < size) spare->resize(size, 0);
            next = MarkedTexels::Of(spare->data(), nextWidth, nextHeight, {UINT32_MAX, 0});
        }
        // Only the rows of the marked texels and the blocks below them are
        // locked, so a device copies only those rows to its GPU.
        const RowSpan rows = marks.rows;
        if (L == 1) Lock(locks[0], texture, 0, belowWidth, belowHeight, rows.Below(belowHeight));
        // The texels above these rows have their blocks in whole pairs of
        // rows.
        const RowSpan rowsAbove =
            climbs ? RowSpan{rows.top & ~1u, std::min((rows.bottom + 1) & ~1u, uint32_t(height))}
                   : rows;
        Lock(locks[L % 2], texture, L, width, height, rowsAbove);
        const LockedLevel& below = *locks[(L - 1) % 2];
        const LockedLevel& level = *locks[L % 2];
        if (!below.Locked() || !below.HasData() || !below.PitchHolds(uint32_t(belowWidth)) ||
            !level.Locked() || !level.HasData() || !level.PitchHolds(uint32_t(width))) {
            Clear();
            IEX::ThrowText("Tank::DrawTracks can't lock texture");
        }
        // Only a level below one texel wide or high has blocks that are not
        // whole: an odd edge's last texel belongs to no block.
        const bool whole = belowWidth >= 2 && belowHeight >= 2;
        // In the large levels each block and texel is a cache miss of its
        // own: asked for all at once, they arrive together instead of one
        // after the other.
        const size_t firstRowWord = rows.top / 64, lastRowWord = (rows.bottom - 1) / 64;
        if (whole && belowWidth >= kPrefetchedWidth)
            for (size_t rw = firstRowWord; rw <= lastRowWord; ++rw)
                for (uint64_t rowBits = marks.rowWords[rw]; rowBits; rowBits &= rowBits - 1) {
                    const uint32_t y = uint32_t(rw * 64) + uint32_t(std::countr_zero(rowBits));
                    const uint64_t* row = marks.Row(y);
                    const uint32_t* top = below.Row(2 * y);
                    const uint32_t* bottom = below.Row(2 * y + 1);
                    const uint32_t* out = level.Row(y);
                    for (size_t w = 0; w < marks.wordsPerRow; ++w)
                        for (uint64_t bits = row[w]; bits; bits &= bits - 1) {
                            const uint32_t x = uint32_t(w * 64) + uint32_t(std::countr_zero(bits));
                            __builtin_prefetch(top + 2 * x);
                            __builtin_prefetch(bottom + 2 * x);
                            __builtin_prefetch(out + x, 1);
                        }
                }
        // A texel left over at an odd edge has no place above.
        const uint32_t aboveWidth = uint32_t(nextWidth), aboveHeight = uint32_t(nextHeight);
        for (size_t rw = firstRowWord; rw <= lastRowWord; ++rw) {
            uint64_t rowBits = marks.rowWords[rw];
            marks.rowWords[rw] = 0;
            for (; rowBits; rowBits &= rowBits - 1) {
                const uint32_t y = uint32_t(rw * 64) + uint32_t(std::countr_zero(rowBits));
                uint64_t* row = marks.Row(y);
                uint32_t* out = level.Row(y);
                const uint32_t* top = below.Row(2 * y);
                const uint32_t* bottom = whole ? below.Row(2 * y + 1) : nullptr;
                uint64_t* above = climbs && y / 2 < aboveHeight ? next.Row(y / 2) : nullptr;
                bool marksAbove = false;
                if (whole && !above) {
                    MeanRow<false>(row, marks.wordsPerRow, out, top, bottom, nullptr);
                } else if (whole && uint32_t(width) == 2 * aboveWidth) {
                    marksAbove = MeanRow<true>(row, marks.wordsPerRow, out, top, bottom, above);
                } else {
                    for (size_t w = 0; w < marks.wordsPerRow; ++w) {
                        uint64_t bits = row[w];
                        if (!bits) continue;
                        row[w] = 0;
                        for (; bits; bits &= bits - 1) {
                            const uint32_t x = uint32_t(w * 64) + uint32_t(std::countr_zero(bits));
                            if (whole) {
                                out[x] = WholeBlockMean(top + 2 * x, bottom + 2 * x);
                            } else {
                                TexelChannels mean = BlockMean(below, belowWidth, belowHeight,
                                                               int32_t(2 * x), int32_t(2 * y));
                                out[x] = PackColor(mean.a, mean.r, mean.g, mean.b);
                            }
                            if (above && x / 2 < aboveWidth) {
                                above[x / 128] |= uint64_t(1) << (x / 2 % 64);
                                marksAbove = true;
                            }
                        }
                    }
                }
                if (marksAbove) next.MarkRow(y / 2);
            }
        }
        // The level stays locked as the next one's level below, unless no
        // texel above it changes.
        if (FAILED(locks[(L - 1) % 2]->Unlock()) ||
            (next.Empty() && FAILED(locks[L % 2]->Unlock()))) {
            Clear();
            IEX::ThrowText("TextureManager::Brightness can't unlock texture");
        }
        spare = marks.words == marked_.data() ? &marked_ : &climbing_;
        marks = next;
        belowWidth = width;
        belowHeight = height;
    }
    markedTop_ = markedBottom_ = 0;
}

}  // namespace I3D
