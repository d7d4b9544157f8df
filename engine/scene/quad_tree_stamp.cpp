// QuadTree::AddTexture: stamps part of a texture into the patch textures
// with its alpha, crossing patch borders. Only texels inside both the
// source and the patch texture are read and written.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/exceptions.h"
#include "engine/core/text_format.h"
#include "engine/resources/texture_manager.h"
#include "engine/scene/quad_tree.h"
#include "engine/scene/quad_tree_node.h"

namespace I3D {

namespace {

struct LockedTexture {
    IDirect3DTexture8* texture = nullptr;
    uint32_t* bits = nullptr;
    int pitch = 0;  // texels
    int width = 0, height = 0;
};

bool LockLevel0(IDirect3DTexture8* texture, LockedTexture& out) {
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT rect;
    if (FAILED(texture->GetLevelDesc(0, &desc))) desc = D3DSURFACE_DESC{};
    if (FAILED(texture->LockRect(0, &rect, nullptr, 0)) || !rect.pBits) return false;
    out.texture = texture;
    out.bits = static_cast<uint32_t*>(rect.pBits);
    out.pitch = rect.Pitch / 4;
    out.width = int(desc.Width);
    out.height = int(desc.Height);
    return true;
}

// Unlocks on every path; Unlock reports whether the device agreed.
class LockGuard {
  public:
    explicit LockGuard(LockedTexture& locked) : locked_(locked) {}
    ~LockGuard() {
        if (locked_.texture) locked_.texture->UnlockRect(0);
    }
    bool Unlock() {
        IDirect3DTexture8* texture = locked_.texture;
        locked_.texture = nullptr;
        return !texture || SUCCEEDED(texture->UnlockRect(0));
    }

  private:
    LockedTexture& locked_;
};

uint32_t BlendTexel(uint32_t target, uint32_t source) {
    uint32_t a = source >> 24;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t t = (target >> shift) & 0xFF;
        uint32_t s = shift == 24 ? a : (source >> shift) & 0xFF;
        result |= ((t * (255 - a) + s * a) / 255) << shift;
    }
    return result;
}

// A patch a stamp wrote into: the rectangle of level-0 texels written, and
// whether its mip levels followed its level 0 before.
struct StampedPatch {
    QTNodeTerraTex* node;
    bool mipsFollowed;
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;

    void Include(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y);
        x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // The mip levels from level 0 again, when asked: only above the
    // rectangle when they followed level 0 before, which gives the same
    // texels as building them all.
    void Finish(bool rebuildMipMaps) {
        bool written = x1 >= 0;
        if (!rebuildMipMaps) {
            node->mipsFollowLevel0 = mipsFollowed && !written;
            return;
        }
        if (!mipsFollowed)
            CreateMipMaps(node->patchTexture, 0);
        else if (written)
            RefreshMipMaps(node->patchTexture, x0, y0, x1, y1);
        node->mipsFollowLevel0 = true;
    }
};

// Steps u = k * step while u <= last, counted in integers: a float loop
// stalls once u + step == u.
int64_t StepCount(float last, float step) {
    if (!(step > 0) || !(last >= 0)) return 0;
    double count = std::floor(double(last) / double(step)) + 2;
    return count > 1e12 ? int64_t(1e12) : int64_t(count);
}

}  // namespace

void QuadTree::AddTexture(float cx, float cz, float ou, float ov, float ew, float eh,
                          IDirect3DTexture8* source, bool rebuildMipMaps) {
    int step = 0;
    try {
        // The stamp blends into level 0 as the darkened ground left it, with
        // the mip levels as they stood then.
        UpdatePatchMipmaps();
        step = 2;
        LockedTexture src;
        if (!source || !LockLevel0(source, src))
            throw IEX::TextException("QuadTree::AddTexture can't lock texture (1)");
        LockGuard sourceGuard(src);
        step = 4;
        step = 5;
        QTNodeTerraTex* firstNode = PatchNodeAt(cx, cz);
        IDirect3DTexture8* first = firstNode ? firstNode->patchTexture : nullptr;
        if (!first) {
            if (!sourceGuard.Unlock())
                throw IEX::TextException("QuadTree::AddTexture can't unlock texture (1)");
            return;
        }
        step = 6;
        D3DSURFACE_DESC firstDesc;
        if (FAILED(first->GetLevelDesc(0, &firstDesc))) firstDesc = D3DSURFACE_DESC{};
        step = 7;
        if (src.width == 0 || src.height == 0 || firstDesc.Width == 0 || firstDesc.Height == 0)
            throw IEX::TextException("QuadTree::AddTexture: texture size is 0");
        float su = float(src.width) / float(firstDesc.Width);
        float sv = float(src.height) / float(firstDesc.Height);

        step = 9;
        std::vector<StampedPatch> touched;
        // The patch's entry; its mip levels count as stale until rebuilt.
        auto touch = [&](QTNodeTerraTex* node) {
            for (size_t k = 0; k < touched.size(); ++k)
                if (touched[k].node == node) return k;
            touched.push_back(StampedPatch{node, node->mipsFollowLevel0});
            node->mipsFollowLevel0 = false;
            return touched.size() - 1;
        };
        LockedTexture patch;
        LockGuard patchGuard(patch);
        if (!LockLevel0(first, patch))
            throw IEX::TextException("QuadTree::AddTexture can't lock texture (2)");
        size_t current = touch(firstNode);

        step = 10;
        float half = size_ / 2;
        int64_t columns = StepCount(ew - 1, su), rows = StepCount(eh - 1, sv);
        for (int64_t i = 0; i < columns; ++i) {
            float u = float(i) * su;
            if (!(u <= ew - 1)) break;
            float column = std::trunc(u + ou);
            if (column >= float(src.width)) break;  // every later column lies outside too
            if (column < 0) continue;
            for (int64_t j = 0; j < rows; ++j) {
                float v = float(j) * sv;
                if (!(v <= eh - 1)) break;
                float row = std::trunc(v + ov);
                if (row >= float(src.height)) break;
                if (row < 0) continue;
                float x = std::fmin(std::fmax(cx + u, -half), half);
                float z = std::fmin(std::fmax(cz + v, -half), half);
                QTNodeTerraTex* hereNode = PatchNodeAt(x, z);
                IDirect3DTexture8* here = hereNode ? hereNode->patchTexture : nullptr;
                if (!here) continue;
                if (here != patch.texture) {
                    if (!patchGuard.Unlock())
                        throw IEX::TextException("QuadTree::AddTexture can't unlock texture (4)");
                    current = touch(hereNode);
                    if (!LockLevel0(here, patch))
                        throw IEX::TextException("QuadTree::AddTexture can't lock texture (2)");
                }
                uint32_t s = src.bits[size_t(row) * src.pitch + size_t(column)];
                int tx = TexelX(x), tz = TexelZ(z);
                if (tx < 0 || tx >= patch.width || tz < 0 || tz >= patch.height) continue;
                uint32_t& t = patch.bits[size_t(tz) * patch.pitch + size_t(tx)];
                t = BlendTexel(t, s);
                touched[current].Include(tx, tz);
            }
        }

        step = 13;
        if (!patchGuard.Unlock())
            throw IEX::TextException("QuadTree::AddTexture can't unlock texture (2)");
        if (!sourceGuard.Unlock())
            throw IEX::TextException("QuadTree::AddTexture can't unlock texture (3)");
        for (StampedPatch& stamped : touched) stamped.Finish(rebuildMipMaps);
    } catch (const IEX::TextException&) {
        throw;
    } catch (...) {
        throw IEX::TextException(Format("QuadTree::AddTexture#%d (%f, %f)", step, cx, cz));
    }
}

}  // namespace I3D
