#pragma once
// Texel edits of one texture that reach it later, all at once: an edit is
// held, and Apply makes the held edits on level 0 in the order they came
// (the same saturating sums), then recomputes, level by level, only the
// texels above the edited ones, each from the 2 x 2 block below it. The
// result is the one the texture manager's immediate edits give, whatever
// the number and order of edits, as long as nothing else reads or writes
// the texture in between (call Apply first). Ground that is darkened
// hundreds of times per frame pays one lock per level and frame instead of
// one per edit, and one chain per touched texel instead of one per edit.
// At most kHeldEdits edits wait: the next one first makes them on level 0,
// so a texture that is never drawn holds little.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/platform/d3d/d3d8.h"

namespace I3D {

class DeferredMipmaps {
  public:
    static constexpr size_t kHeldEdits = 64;

    // TextureManager::Brightness, held: level 0's texel gains amount (a
    // texel outside changes nothing). Raises the texture manager's
    // Brightness texts when level 0 cannot be described, locked or unlocked.
    // The usual edit, of the texture described and with room to wait, is
    // taken here without a call.
    void Brightness(IDirect3DTexture8* texture, int x, int y, int amount) {
        if (texture == described_ && heldCount_ < kHeldEdits && uint32_t(x) < width0_ &&
            uint32_t(y) < height0_)
            Hold(uint32_t(x), uint32_t(y), amount);
        else
            BrightnessSlowly(texture, x, y, amount);
    }
    // TextureManager::BrightnessArea, held.
    void BrightnessArea(IDirect3DTexture8* texture, int x, int y, int radius, int amount);
    // Brings level 0 and the mip levels of texture up to date with every
    // edit since the last Apply; edits of another texture are forgotten.
    // Raises the texts of TextureManager::Brightness and UpdateMipmaps when
    // a level cannot be locked or unlocked.
    void Apply(IDirect3DTexture8* texture);
    // Drops the held edits, the marks and what is known of the texture (it
    // was rebuilt or replaced).
    void Forget();
    bool Pending() const { return heldCount_ > 0 || markedTop_ < markedBottom_; }

  private:
    struct Edit {
        uint32_t x, y;
        int amount;
    };

    void Hold(uint32_t x, uint32_t y, int amount) {
        held_[heldCount_++] = {x, y, amount};
        heldTop_ = y < heldTop_ ? y : heldTop_;
        heldBottom_ = y + 1 > heldBottom_ ? y + 1 : heldBottom_;
    }
    // Brightness for a texture not yet described, a texel outside or a
    // full list of held edits.
    void BrightnessSlowly(IDirect3DTexture8* texture, int x, int y, int amount);
    // Level 0's size and the chain's length, asked of the texture once for
    // as long as its edits go on (until Forget).
    void Describe(IDirect3DTexture8* texture);
    // Makes the held edits on level 0 and marks the texels above them.
    void MakeHeldEdits(IDirect3DTexture8* texture);
    // Zeroes every mark and drops the held edits, also those of an Apply
    // cut short.
    void Clear();
    void DropHeldEdits() {
        heldCount_ = 0;
        heldTop_ = UINT32_MAX;
        heldBottom_ = 0;
    }

    Edit held_[kHeldEdits];
    size_t heldCount_ = 0;
    // The rows of level 0 the held edits lie in: empty when top >= bottom.
    uint32_t heldTop_ = UINT32_MAX, heldBottom_ = 0;

    // Which level-1 texels lie above edited ones, one bit each, row by row
    // in rows of whole words, and which rows hold any: every patch that was
    // ever darkened keeps it for the life of its texture. Apply walks it in
    // row order, so that the blocks it reads and the texels it writes follow
    // each other in memory, and skips the rows without marks unread.
    std::vector<uint64_t> marked_;
    // The marks of the levels above level 1 while Apply climbs the chain:
    // all zero between calls.
    std::vector<uint64_t> climbing_;
    int32_t markedWidth_ = 0, markedHeight_ = 0;
    IDirect3DTexture8* described_ = nullptr;
    uint32_t width0_ = 0, height0_ = 0;
    int32_t width1_ = 0, height1_ = 0;
    DWORD levels_ = 0;
    // The rows of marked_ that hold marks: empty when top >= bottom.
    uint32_t markedTop_ = 0, markedBottom_ = 0;
};

}  // namespace I3D
