/*
 * Keeps two textures of the terrain: a base picture, tinted once for water, and a displayed one
 * that each refresh overwrites with the base before units and camera are marked on it. Create sets
 * the terrain and fills the quad before Init3D uploads it and makes the textures. SetView stores
 * the camera values that DrawArrow, Contains and ToWorld work from. TexelOf, ProcessSurface and
 * ToWorld rest on the same mirrored mapping between world and picture, so they have to change
 * together.
 */
#include "game/world/minimap.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/core/step_guard.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/render_context.h"
#include "engine/scene/terrain_interface.h"

namespace IGAME {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Points far off the picture (or not numbers at all) are off the picture:
// converting them to integers would be undefined.
bool ToTexel(float v, int64_t& out) {
    if (!std::isfinite(v) || std::fabs(v) > 1.0e9f) return false;
    out = int64_t(v);
    return true;
}

}  // namespace

uint32_t Minimap::SideColor(int32_t side) {
    switch (side) {
        case 0:
            return 0xFFFFFFFFu;
        case 1:
            return 0xFF00FF00u;
        case 2:
            return 0xFF0000FFu;
        case 3:
            return 0xFFFF0000u;
        default:
            return 0xFF000000u;
    }
}

Minimap::~Minimap() {
    ReleaseTextures();
}

void Minimap::ReleaseTextures() {
    if (display_) display_->Release();
    if (base_) base_->Release();
    display_ = base_ = nullptr;
}

void Minimap::Create(const I3D::TerrainInterface* terrain, const I3D::RenderContext* context) {
    terrain_ = terrain;
    ClearObjects();
    ReleaseTextures();
    BuildQuad();
    if (context && context->device && terrain) Init3D(*context);
}

void Minimap::AddObject(MinimapObject* object) {
    objects_.Append(object);
    // When the object is already in the table its first index stays; the failed insert, like a
    // null object, switches removal to the searching path.
    if (!object || !places_.TryEmplace(object, objects_.Count() - 1).second) listedTwice_ = true;
}

void Minimap::RemoveObject(MinimapObject* object) {
    if (listedTwice_) {
        // Rebuilding the places also clears listedTwice_ once no duplicate or null is left, so
        // removal without a search comes back.
        if (objects_.Remove(object)) IndexObjects();
        return;
    }
    const int32_t* place = object ? places_.Find(object) : nullptr;
    if (!place) return;
    // The index is copied out first, because place points into the table that the next line
    // changes.
    int32_t i = *place;
    places_.Erase(object);
    int32_t last = objects_.Count() - 1;
    objects_.RemoveAt(i);
    // The last object has filled the gap, so its entry must follow: removing B from A, B, C, D
    // moves D from 3 to 1.
    if (i != last) *places_.Find(objects_.Data()[i]) = i;
}

void Minimap::ClearObjects() {
    objects_.SetCount(0);
    places_.Clear();
    listedTwice_ = false;
}

void Minimap::IndexObjects() {
    places_.Clear();
    listedTwice_ = false;
    for (int32_t i = 0; i < objects_.Count(); ++i) {
        MinimapObject* object = objects_.Data()[i];
        if (!object || !places_.TryEmplace(object, i).second) listedTwice_ = true;
    }
}

namespace {

// Copies level 0 of one texture into level 0 of another of the same size.
void CopyLevel0(IDirect3DDevice8* device, IDirect3DTexture8* from, IDirect3DTexture8* to) {
    // GetSurfaceLevel adds a reference to each surface, so both are released below, also when only
    // the first call succeeded.
    IDirect3DSurface8* source = nullptr;
    IDirect3DSurface8* target = nullptr;
    if (SUCCEEDED(from->GetSurfaceLevel(0, &source)) && SUCCEEDED(to->GetSurfaceLevel(0, &target)))
        device->CopyRects(source, nullptr, 0, target, nullptr);
    if (source) source->Release();
    if (target) target->Release();
}

}  // namespace

void Minimap::Init3D(const I3D::RenderContext& context) {
    ReleaseTextures();
    if (!terrain_ || !context.device) return;
    quad_.UploadVertices(context.device);
    quad_.UploadIndices(context.device);
    float half = terrain_->GetSize() * 0.5f;
    base_ = terrain_->GetTexture(context, half, half, -half, -half);
    if (!base_) return;
    D3DSURFACE_DESC desc;
    if (FAILED(base_->GetLevelDesc(0, &desc)))
        throw IEX::TextException(
            "Minimap::ProcessSurface: Can't get description of Texture level 0");
    // Size and format match level 0 of the base, since CopyRects neither stretches nor converts.
    // If creation fails, the base is still tinted, but Update has nothing to draw on.
    if (FAILED(context.device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format,
                                             D3DPOOL_MANAGED, &display_)))
        display_ = nullptr;
    if (display_) CopyLevel0(context.device, base_, display_);
    device_ = context.device;

    D3DLOCKED_RECT locked;
    if (FAILED(base_->LockRect(0, &locked, nullptr, 0)))
        throw IEX::TextException("Minimap::ProcessSurface can't lock texture");
    ProcessSurface({static_cast<uint8_t*>(locked.pBits), locked.Pitch, int32_t(desc.Width),
                    int32_t(desc.Height)});
    if (FAILED(base_->UnlockRect(0)))
        throw IEX::TextException("Minimap::ProcessSurface can't unlock texture");
}

void Minimap::Update(float now) {
    // TakeRefresh stands first, so a due refresh is used up even when there are no textures.
    if (!TakeRefresh(now) || !display_ || !base_ || !device_) return;
    CopyLevel0(device_, base_, display_);
    MarkDisplay(display_, now);
}

void Minimap::MarkDisplay(IDirect3DTexture8* display, float now) const {
    D3DSURFACE_DESC desc;
    if (FAILED(display->GetLevelDesc(0, &desc)))
        throw IEX::TextException(
            "Minimap::ProcessTexture: Can't get description of Texture level 0");
    D3DLOCKED_RECT locked;
    if (FAILED(display->LockRect(0, &locked, nullptr, 0)))
        throw IEX::TextException("Minimap::ProcessTexture can't lock texture");
    try {
        ProcessTexture({static_cast<uint8_t*>(locked.pBits), locked.Pitch, int32_t(desc.Width),
                        int32_t(desc.Height)},
                       now);
    } catch (...) {
        // The marking's own error is the one to report.
        display->UnlockRect(0);
        throw;
    }
    if (FAILED(display->UnlockRect(0)))
        throw IEX::TextException("Minimap::ProcessTexture can't unlock texture");
}

void Minimap::SetView(float yaw, float groundX, float groundZ) {
    viewYaw_ = yaw;
    // DrawArrow uses these as its direction in x and z, so a yaw of 0 points along +z.
    viewSin_ = std::sin(yaw);
    viewCos_ = std::cos(yaw);
    viewX_ = groundX;
    viewZ_ = groundZ;
}

bool Minimap::TakeRefresh(float now) {
    if (!refreshed_) {
        refreshed_ = true;
        lastRefresh_ = now - kRefreshInterval;
    }
    // After a refresh at 10.0, a call at 10.5 is refused and one at 10.75 accepted. A long gap
    // gives one refresh, not several to catch up.
    if (now - lastRefresh_ < kRefreshInterval) return false;
    lastRefresh_ = now;
    return true;
}

float Minimap::MapSize() const {
    return terrain_ ? terrain_->GetSize() : 2048.0f;
}

// On a map of 2048 and a picture of 256 x 256, the point (512, -512) lands at column 64, row 64.
// The result is neither rounded nor clamped; callers check it before converting to integers.
I3D::Vector2 Minimap::TexelOf(float x, float z, int32_t width, int32_t height) const {
    float size = MapSize();
    return {(0.5f - x / size) * float(width), (z / size + 0.5f) * float(height)};
}

void Minimap::ProcessSurface(const TexelView& base) const {
    float size = MapSize();
    int32_t w = base.width, h = base.height;
    for (int32_t c = 0; c < w; ++c) {
        for (int32_t r = 0; r < h; ++r) {
            float x = size * float(w / 2 - c) / float(w);
            float z = size * float(r - h / 2) / float(h);
            bool water = terrain_ && terrain_->GetHeight(x, z) < I3D::kWaterLevel;
            uint32_t& texel = base.At(c, r);
            uint32_t red = (texel >> 16) & 0xFF, green = (texel >> 8) & 0xFF, blue = texel & 0xFF;
            if (water) {
                // Green stops at 255 because a carry would spill into red: 240 + 32 is 272.
                green = green + 32 > 255 ? 255 : green + 32;
                blue = 255;
            }
            texel = (kBaseAlpha << 24) | (red << 16) | (green << 8) | blue;
        }
    }
}

void Minimap::ProcessTexture(const TexelView& display, float now) const {
    IEX::Stepped("Minimap::ProcessTexture#%d", [&](int& step) {
        step = 12;
        // Units go first so that the arrow lies on top. The step is passed on by reference, so an
        // error raised inside MarkObject carries the stage it had reached.
        for (int32_t i = 0; i < objects_.Count(); ++i)
            MarkObject(display, *objects_.Data()[i], now, step);
        step = 15;
        DrawArrow(display);
        step = 16;
    });
}

void Minimap::MarkObject(const TexelView& view, MinimapObject& object, float now, int& step) const {
    step = 12;
    uint32_t colour = SideColor(object.GetSide());
    int32_t k = object.GetObjectKind();
    // The kind serves as the square's half-width: 2 marks 5 x 5 texels, 0 a single one. Values
    // outside 0 to 64 count as 0.
    if (k < 0 || k > 64) k = 0;
    I3D::Vector2 pos2 = object.GetPos2D();
    I3D::Vector2 texel = TexelOf(pos2.x, pos2.y, view.width, view.height);
    for (int32_t a = -k; a <= k; ++a) {
        for (int32_t b = -k; b <= k; ++b) {
            float col = texel.x + float(a), row = texel.y + float(b);
            // Tested as floats and negated, so NaN is skipped too. Converting first would truncate
            // -0.5 to 0 and colour column 0 for a point off the picture.
            if (!(col >= 0 && col < float(view.width) && row >= 0 && row < float(view.height)))
                continue;
            view.Set(int64_t(col), int64_t(row), colour);
        }
    }
    if (!object.IsHighlighted()) return;
    step = 14;
    int64_t cx, cy, pulse;
    if (!ToTexel(texel.x, cx) || !ToTexel(texel.y, cy) || !ToTexel(now * 5.0f, pulse)) return;
    // The radius runs from 5 to 19 and starts over every three seconds: at time 2.0 the pulse is
    // 10 and the radius 15.
    int32_t radius = int32_t(pulse % 15) + 5;
    if (radius < 5) radius += 15;  // a negative game time still pulses from 5
    if (std::llabs(cx) > 1 << 20 || std::llabs(cy) > 1 << 20) return;
    DrawCircle(view, int32_t(cx), int32_t(cy), radius, 1, colour);
}

void Minimap::DrawArrow(const TexelView& view) const {
    I3D::Vector2 a = TexelOf(viewX_ - kArrowHalfLength * viewSin_,
                             viewZ_ - kArrowHalfLength * viewCos_, view.width, view.height);
    I3D::Vector2 b = TexelOf(viewX_ + kArrowHalfLength * viewSin_,
                             viewZ_ + kArrowHalfLength * viewCos_, view.width, view.height);
    // Each barb goes back from the tip by a fifth of the shaft and sideways by as much: a shaft
    // from (0, 0) to (10, 0) gets barbs ending at (8, 2) and (8, -2).
    float dc = b.x - a.x, dr = b.y - a.y;
    const float ends[3][4] = {
        {a.x, a.y, b.x, b.y},
        {b.x, b.y, b.x - 0.2f * dc - 0.2f * dr, b.y - 0.2f * dr + 0.2f * dc},
        {b.x, b.y, b.x - 0.2f * dc + 0.2f * dr, b.y - 0.2f * dr - 0.2f * dc},
    };
    for (const auto& e : ends) {
        int64_t p[4];
        bool ok = true;
        for (int i = 0; i < 4; ++i) ok = ok && ToTexel(e[i], p[i]) && std::llabs(p[i]) < (1 << 20);
        if (ok)
            DrawThickLine(view, int32_t(p[0]), int32_t(p[1]), int32_t(p[2]), int32_t(p[3]), 1,
                          0xFFFFFFFFu);
    }
}

void Minimap::DrawCircle(const TexelView& view, int32_t cx, int32_t cy, int32_t radius,
                         int32_t thickness, uint32_t colour) {
    // Four arcs, each an eighth of a turn to both sides of an axis, close the circle without gaps
    // and keep the root's argument from going negative. Radius 10 gives m = 7, with j falling from
    // 10 to 7.
    int32_t m = int32_t(float(radius) / std::sqrt(2.0f));
    for (int32_t i = -m; i <= m; ++i) {
        int32_t j = int32_t(std::sqrt(float(radius * radius - i * i)));
        for (int32_t s = -thickness; s <= thickness; ++s) {
            view.Set(int64_t(cx) + i, int64_t(cy) - j + s, colour);
            view.Set(int64_t(cx) + i, int64_t(cy) + j + s, colour);
            view.Set(int64_t(cx) + j + s, int64_t(cy) + i, colour);
            view.Set(int64_t(cx) - j + s, int64_t(cy) + i, colour);
        }
    }
}

void Minimap::DrawThickLine(const TexelView& view, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            int32_t thickness, uint32_t colour) {
    auto brush = [&](int64_t x, int64_t y) {
        for (int32_t a = -thickness; a <= thickness; ++a)
            for (int32_t b = -thickness; b <= thickness; ++b) view.Set(x + a, y + b, colour);
    };
    // Equal ends would divide by zero below, so they get one texel, without the brush.
    if (x0 == x1 && y0 == y1) {
        view.Set(x0, y0, colour);
        return;
    }
    int64_t margin = thickness + 1;
    if (std::llabs(int64_t(x1) - x0) <= std::llabs(int64_t(y1) - y0)) {
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        // Only rows that can touch the picture are walked.
        int64_t from = std::max<int64_t>(y0, -margin),
                to = std::min<int64_t>(y1, view.height + margin);
        for (int64_t y = from; y <= to; ++y) {
            // Counted from the line's real end, not the clipped start, so clipping does not shift
            // the line.
            int64_t s = y - y0;
            brush(x0 + (int64_t(x1) - x0) * s / (int64_t(y1) - y0), y);
        }
    } else {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        int64_t from = std::max<int64_t>(x0, -margin),
                to = std::min<int64_t>(x1, view.width + margin);
        for (int64_t x = from; x <= to; ++x) {
            int64_t s = x - x0;
            brush(x, y0 + (int64_t(y1) - y0) * s / (int64_t(x1) - x0));
        }
    }
}

bool Minimap::Contains(float x, float y) const {
    float theta = viewYaw_ + kPi;
    // Undoes ScreenMatrix in reverse: take off the corner, divide out the scale of 1/3 by 1/2,
    // then turn back by yaw plus pi about the square's centre.
    float u = (x - kScreenLeft) * 3, v = (y - kScreenBottom) * 2;
    float c = std::cos(theta), s = std::sin(theta);
    float u2 = 0.5f + (u - 0.5f) * c + (v - 0.5f) * s;
    float v2 = 0.5f - (u - 0.5f) * s + (v - 0.5f) * c;
    return u2 >= 0 && u2 <= 1 && v2 >= 0 && v2 <= 1;
}

I3D::Vector3 Minimap::ToWorld(float x, float y) const {
    float theta = viewYaw_ + kPi;
    float a = 0.5f - (x - kScreenLeft) * 3, b = 0.5f - (y - kScreenBottom) * 2;
    float c = std::cos(theta), s = std::sin(theta);
    float size = MapSize();
    // The same turn back as in Contains, with the offset from the centre negated because x is
    // mirrored and z runs down the quad. At yaw 0 and size 2048, a = -0.25 and a cosine of -1 give
    // wx = 512.
    float wx = (a * c + b * s) * size, wz = (-a * s + b * c) * size;
    float h = terrain_ ? terrain_->GetHeight(wx, wz) : 0.0f;
    // Over water the point lies on the surface, not on the bed.
    return {wx, h > I3D::kWaterLevel ? h : I3D::kWaterLevel, wz};
}

}  // namespace IGAME
