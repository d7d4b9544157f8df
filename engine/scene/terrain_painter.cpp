/*
 * Paints one square ground texture in two passes: blended ground for every texel, then the
 * terrain's ways on top in list order. The ground pass mixes the ground images by height plus
 * jitter, and the way pass walks along each segment in small steps, altering the texels it meets.
 * Both passes draw from one generator that is seeded with 0 first, so the loop order and the
 * number of draws are part of the picture. Walks are cut to the steps near the patch, which
 * changes their cost but not their result.
 */
#include "engine/scene/terrain_painter.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/random.h"
#include "engine/resources/color.h"

namespace I3D {

const char* const kGroundTextureNames[kGroundTextureCount] = {
    "Textures\\WaterGround.bmp", "Textures\\Desert.bmp", "Textures\\Beach.bmp",
    "Textures\\Rock.bmp",        "Textures\\Grass.bmp",
};

namespace {

constexpr uint32_t kRoadGrey = 0xAA808080u;
constexpr uint32_t kMarkingWhite = 0xAAFFFFFFu;
// Used both along and across a road. The diagonal of a 0.7 by 0.7 cell is 0.99, less than a
// texel's side, so the walk leaves no holes at any angle. Some texels are met twice and blended
// twice.
constexpr float kRoadStep = 0.7f;
constexpr float kScratchStep = 0.25f;
// Bounds the loops across a road and the number of scratches when a patch covers a tiny rectangle.
constexpr int kMaxHalfWidth = 4096;
constexpr int kDashLength = 10;

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

struct TexelPoint {
    float u = 0, v = 0;
    TexelPoint operator+(const TexelPoint& o) const { return {u + o.u, v + o.v}; }
    TexelPoint operator-(const TexelPoint& o) const { return {u - o.u, v - o.v}; }
    TexelPoint operator*(float s) const { return {u * s, v * s}; }
};

float Distance(const TexelPoint& a, const TexelPoint& b) {
    float du = a.u - b.u, dv = a.v - b.v;
    return std::sqrt(du * du + dv * dv);
}

// The steps k = 0, 1, ... of a walk along origin + dir * (t0 + lead + k *
// step), t = t0 + k * step running while t <= tEnd. Steps whose point lies
// outside the texel square (with a margin) can never plot anything; the
// range returned holds every step that might.
struct StepRange {
    int64_t first = 0, last = -1;
};

// Clips the walk against the square one axis at a time and converts the remaining interval to step
// numbers. With origin u = -1000, direction (1, 0), t0 = 0 and lead and step 0.7, the square
// begins at 996, so the walk starts at step 1419 instead of 0. The result is only an outer bound:
// callers still test t against their end and the texel against the image.
StepRange VisibleSteps(const TexelPoint& origin, const TexelPoint& dir, float t0, float lead,
                       float step, float tEnd) {
    StepRange range;
    double count = (double(tEnd) - double(t0)) / double(step);
    // A walk that ends before it starts, or a NaN, returns the default range, whose last lies
    // below its first.
    if (!(count >= 0)) return range;
    // Two spare steps cover the difference between this double arithmetic and the callers' float
    // test. The cap keeps the later conversion to int64_t in range.
    double lastStep = std::min(count + 2.0, 1e15);
    double aLo = -1e300, aHi = 1e300;  // along-parameter interval of the square
    const double lo = -4.0, hi = kPatchTextureSize + 4.0;
    const double o[2] = {origin.u, origin.v}, d[2] = {dir.u, dir.v};
    for (int axis = 0; axis < 2; ++axis) {
        // Parallel to this axis the coordinate never changes, so it either rules out the whole
        // walk or sets no limit. A zero direction passes here on both axes and keeps all its
        // steps.
        if (std::fabs(d[axis]) < 1e-12) {
            if (o[axis] < lo || o[axis] > hi) return range;
            continue;
        }
        double a1 = (lo - o[axis]) / d[axis], a2 = (hi - o[axis]) / d[axis];
        aLo = std::max(aLo, std::min(a1, a2));
        aHi = std::min(aHi, std::max(a1, a2));
    }
    if (aLo > aHi) return range;
    double base = double(t0) + double(lead);
    double kLo = std::max(0.0, std::floor((aLo - base) / step) - 2);
    double kHi = std::min(lastStep, std::ceil((aHi - base) / step) + 2);
    if (kLo > kHi) return range;
    range.first = int64_t(kLo);
    range.last = int64_t(kHi);
    return range;
}

class PatchCanvas {
  public:
    PatchCanvas(uint32_t* image, float minX, float minZ, float maxX, float maxZ)
        : image_(image), minX_(minX), minZ_(minZ), maxX_(maxX), maxZ_(maxZ) {}

    TexelPoint ToTexel(float x, float z) const {
        return {(x - minX_) * kPatchTextureSize / (maxX_ - minX_),
                (z - minZ_) * kPatchTextureSize / (maxZ_ - minZ_)};
    }
    // Null outside the texture; the range test comes before any
    // conversion, so NaN and huge values are simply "outside".
    uint32_t* At(const TexelPoint& p) const {
        // v grows with z while rows run downwards from maxZ: v = 10.4 gives 244.6 and so row 244.
        // Testing the row before truncation keeps values between -1 and 0 from slipping into row
        // 0.
        float row = 255 - p.v;
        if (!(p.u >= 0 && p.u < kPatchTextureSize && row >= 0 && row < kPatchTextureSize))
            return nullptr;
        return image_ + int(row) * kPatchTextureSize + int(p.u);
    }
    float ExtentX() const { return maxX_ - minX_; }

  private:
    uint32_t* image_;
    float minX_, minZ_, maxX_, maxZ_;
};

// Everything about a texel that depends only on its row: where it samples
// the height and detail grids and which row of each ground texture it reads.
struct GroundRows {
    Terrain::GridAxis height[kPatchTextureSize];
    Terrain::GridAxis detail[kPatchTextureSize];
    size_t groundRow[kGroundTextureCount][kPatchTextureSize];
};

void FillGroundRows(const Terrain& terrain, const GroundImage (&grounds)[kGroundTextureCount],
                    float minZ, float maxZ, GroundRows& rows) {
    for (int ty = 0; ty < kPatchTextureSize; ++ty) {
        // Row 0 lies on maxZ, and the last row stays one texel short of minZ.
        float z = maxZ + (minZ - maxZ) * float(ty) / 256.0f;
        rows.height[ty] = terrain.HeightAxisZ(z);
        rows.detail[ty] = terrain.DetailAxisZ(z);
        // The ground images repeat when they are smaller than the patch. The pitch counts texels
        // here, as the product indexes a uint32_t pointer.
        for (int i = 0; i < kGroundTextureCount; ++i)
            rows.groundRow[i][ty] = size_t(ty % grounds[i].height) * grounds[i].pitch;
    }
}

void PaintGround(const Terrain& terrain, const GroundImage (&grounds)[kGroundTextureCount],
                 float minX, float minZ, float maxX, float maxZ, uint32_t* image,
                 RandomGenerator& random) {
    auto rows = std::make_unique<GroundRows>();
    FillGroundRows(terrain, grounds, minZ, maxZ, *rows);
    // Columns are the outer loop. Swapping the loops would hand the random draws to other texels
    // and change the picture.
    for (int tx = 0; tx < kPatchTextureSize; ++tx) {
        float x = minX + (maxX - minX) * float(tx) / 256.0f;
        const Terrain::GridAxis heightX = terrain.HeightAxisX(x);
        const Terrain::GridAxis detailX = terrain.DetailAxisX(x);
        const uint32_t* column[kGroundTextureCount];
        for (int i = 0; i < kGroundTextureCount; ++i)
            column[i] = grounds[i].texels + size_t(tx % grounds[i].width);
        for (int ty = 0; ty < kPatchTextureSize; ++ty) {
            float h = terrain.HeightAt(heightX, rows->height[ty]);
            float d = 0.2f * terrain.DetailAt(detailX, rows->detail[ty]);
            // For non-negative draws this is -50 to 50, which shifts the height by up to 2.5
            // either way and frays the borders between grounds.
            int r = random.Next() % 101 - 50;
            // Leaving this draw out would shift each later one, in the scratches too.
            random.Next();  // drawn and not used
            float e = h + d + float(r) * 0.05f;
            float w[kGroundTextureCount];
            GroundWeights(e, w);
            float sum = 0;
            for (float wi : w) sum += wi;
            if (!(sum > 0)) w[2] = sum = 1;  // only reachable with a non-finite height
            float acc[4] = {0, 0, 0, 0};
            for (int i = 0; i < kGroundTextureCount; ++i) {
                if (w[i] == 0) continue;  // adding 0 changes no bit
                uint32_t c = column[i][rows->groundRow[i][ty]];
                // Channels are taken from the highest byte down, the order in which they go to
                // PackColor below.
                for (int ch = 0; ch < 4; ++ch) acc[ch] += float((c >> (24 - 8 * ch)) & 0xFF) * w[i];
            }
            int channel[4];
            // The weights need not add up to 1, hence the division by their sum.
            for (int ch = 0; ch < 4; ++ch)
                channel[ch] = int(std::clamp(acc[ch] / sum, 0.0f, 255.0f));
            image[size_t(ty) * kPatchTextureSize + tx] =
                PackColor(channel[0], channel[1], channel[2], channel[3]);
        }
    }
}

// Half the width of a way in texels, because the body spans -w to w. With a patch 512 units wide,
// type 1 gives 7 * 256 / 512 = 3.5 and so 3. The result is at least 1, which PaintScratches needs
// for its modulo by w.
int WayHalfWidth(int type, float extentX) {
    float width = type == 1 ? 7.0f : (type == 2 ? 14.0f : 5.0f);
    float w = width * kPatchTextureSize / extentX;
    if (!(w > 1)) return 1;  // also NaN
    return w >= kMaxHalfWidth ? kMaxHalfWidth : int(w);
}

// Draws 2 * w thin darkening lines roughly parallel to the way. For w = 8 and non-negative draws,
// da and db move a whole scratch by -4 to 3 texels, while the other four offsets move its ends
// separately by -2 to 1 and so vary its angle.
void PaintScratches(const PatchCanvas& canvas, const TexelPoint& a, const TexelPoint& b, int w,
                    RandomGenerator& random) {
    int h = w / 2, m = std::max(h, 1), q = w / 4;
    for (int scratch = 0; scratch < 2 * w; ++scratch) {
        // All six are drawn before any visibility test, so a scratch outside the patch uses up as
        // many numbers as one inside.
        int r1 = random.Next(), r2 = random.Next(), r3 = random.Next(), r4 = random.Next(),
            r5 = random.Next(), r6 = random.Next();
        float da = float(r1 % w - h), db = float(r2 % w - h);
        float c = float(r3 % m - q), f1 = float(r4 % m - q);
        float g = float(r5 % m - q), f2 = float(r6 % m - q);
        TexelPoint s0{a.u + c, a.v + f1}, s1{b.u + g, b.v + f2};
        float length = Distance(s1, s0);
        TexelPoint dir = length > 0 ? (s1 - s0) * (1.0f / length) : TexelPoint{};
        TexelPoint start = s0 + TexelPoint{da, db};
        StepRange steps = VisibleSteps(start, dir, 0, kScratchStep, kScratchStep, length);
        for (int64_t k = steps.first; k <= steps.last; ++k) {
            // Computed from k instead of summed up, so that starting at a later step yields the
            // same t.
            float t = float(k) * kScratchStep;
            if (!(t <= length)) break;
            // The darkening adds up: steps of a quarter texel hit the same texel about four times
            // on a scratch parallel to an axis, and crossing scratches darken it further.
            if (uint32_t* texel = canvas.At(start + dir * (t + kScratchStep)))
                *texel = AddBrightness(*texel, -4);
        }
    }
}

// Covers the way with lines parallel to it, from -w to w across, and extends them by w beyond both
// ends for the round caps.
void PaintRoadBody(const PatchCanvas& canvas, const TexelPoint& a, const TexelPoint& b,
                   const TexelPoint& dir, const TexelPoint& side, float length, int w) {
    float fw = float(w);
    for (int64_t i = 0;; ++i) {
        float s = -fw + float(i) * kRoadStep;
        if (!(s <= fw)) break;
        TexelPoint line = a + side * s;
        float edge = std::min(std::fabs(s + fw), std::fabs(s - fw));
        // Fades in over two texels from each side: with w = 4, the line at s = -2.6 is 1.4 from
        // the edge and gets cover 0.7.
        float bodyCover = std::min(0.5f * edge, 1.0f);
        StepRange steps = VisibleSteps(line, dir, -fw, kRoadStep, kRoadStep, length + fw);
        for (int64_t k = steps.first; k <= steps.last; ++k) {
            float t = -fw + float(k) * kRoadStep;
            if (!(t <= length + fw)) break;
            TexelPoint p = line + dir * (t + kRoadStep);
            uint32_t* texel = canvas.At(p);
            if (!texel) continue;
            float cover = bodyCover;
            // Beyond the ends the distance to the nearer end point replaces the distance to the
            // side, which rounds the cap. Corners farther away than w come out negative and are
            // clamped to 0.
            if (t < 0 || t > length)
                cover = Clamp01(0.5f * (fw - std::min(Distance(a, p), Distance(b, p))));
            *texel = LerpColor(*texel, kRoadGrey, 1 - cover);
        }
    }
}

// Paints a narrow strip at a sideways offset, starting and stopping w short of the ends. A way
// shorter than 2 * w gets none, as its step range is empty.
void PaintMarking(const PatchCanvas& canvas, const TexelPoint& a, const TexelPoint& dir,
                  const TexelPoint& side, float offset, float length, int w, bool dashed) {
    float fw = float(w);
    for (int64_t i = 0;; ++i) {
        float s = -1.0f + float(i) * kRoadStep;
        if (!(s <= 1.0f)) break;
        // The walk across visits s = -1, -0.3 and 0.4, with covers 0, 0.35 and 0.3, so the white
        // stays translucent.
        float cover = std::min(0.5f * std::min(std::fabs(s + 1), std::fabs(s - 1)), 1.0f);
        TexelPoint line = a + side * s + side * offset;
        StepRange steps = VisibleSteps(line, dir, fw, kRoadStep, kRoadStep, length - fw);
        for (int64_t k = steps.first; k <= steps.last; ++k) {
            float t = fw + float(k) * kRoadStep;
            if (!(t <= length - fw)) break;
            // Ten texels painted, then twenty left out, counted from the way's start: t = 34 falls
            // in block 3 and is painted, t = 25 in block 2 is not.
            if (dashed && (int(t) / kDashLength) % 3 != 0) continue;
            if (uint32_t* texel = canvas.At(line + dir * (t + kRoadStep)))
                *texel = LerpColor(*texel, kMarkingWhite, 1 - cover);
        }
    }
}

void PaintWay(const PatchCanvas& canvas, const TerrainWay& way, RandomGenerator& random) {
    TexelPoint a = canvas.ToTexel(way.x1, way.z1), b = canvas.ToTexel(way.x2, way.z2);
    TexelPoint delta = b - a;
    float length = std::sqrt(delta.u * delta.u + delta.v * delta.v);
    // Both stay zero for a way of zero length, so its road body falls on the single point a.
    TexelPoint dir, side;
    if (length > 0) {
        dir = delta * (1.0f / length);
        side = TexelPoint{delta.v / length, -delta.u / length};
    }
    if (!std::isfinite(length)) return;  // a degenerate patch rectangle
    int w = WayHalfWidth(way.type, canvas.ExtentX());
    if (way.type == 0) {
        PaintScratches(canvas, a, b, w, random);
        return;
    }
    // The body goes first because the markings blend over it. Types other than 0, 1 and 2 get the
    // body alone.
    PaintRoadBody(canvas, a, b, dir, side, length, w);
    if (way.type == 1) {
        PaintMarking(canvas, a, dir, side, 0, length, w, true);
    } else if (way.type == 2) {
        // Half of w, which puts the dashed lines midway between the centre and each edge.
        float quarter = float(w) / 2;
        PaintMarking(canvas, a, dir, side, 0, length, w, false);
        PaintMarking(canvas, a, dir, side, quarter, length, w, true);
        PaintMarking(canvas, a, dir, side, -quarter, length, w, true);
    }
}

}  // namespace

// Ramps that overlap, so neighbouring grounds fade into each other. At e = 0 entry 1 gets 0.45 and
// entry 2 gets 0.55; at e = -10 entry 2 gets 1 and entry 4 gets 0.12, a sum of 1.12. For any
// finite e at least one weight is positive, which the division in PaintGround relies on.
void GroundWeights(float e, float w[kGroundTextureCount]) {
    w[0] = Clamp01((-29 - e) * 0.04f);
    w[1] = Clamp01((e + 9) * 0.05f) * Clamp01((46 - e) * 0.033333335f);
    w[2] = Clamp01((e + 44) * 0.04f) * Clamp01((11 - e) * 0.05f);
    w[3] = Clamp01((e - 11) * 0.025f);
    w[4] = Clamp01((e + 16) * 0.06666667f) * Clamp01((-4 - e) * 0.05f);
}

void PaintTerrainPatch(const Terrain& terrain, const GroundImage (&grounds)[kGroundTextureCount],
                       float minX, float minZ, float maxX, float maxZ, uint32_t* image,
                       RandomGenerator& random, int* step) {
    // Must precede all drawing, since the jitter and the scratches continue one sequence from this
    // seed.
    random.Seed(0);
    if (step) *step = 6;
    PaintGround(terrain, grounds, minX, minZ, maxX, maxZ, image, random);
    PatchCanvas canvas(image, minX, minZ, maxX, maxZ);
    const GrowableArray<TerrainWay>& ways = terrain.Ways();
    for (int k = 0; k < ways.Count(); ++k) {
        // Where step is given, it holds 6 during the ground pass and 1000000 + k during way k, so
        // the caller can tell how far painting got.
        if (step) *step = 1000000 + k;
        PaintWay(canvas, ways[k], random);
    }
}

void PaintTerrainPatch(const Terrain& terrain, const GroundImage (&grounds)[kGroundTextureCount],
                       float minX, float minZ, float maxX, float maxZ, uint32_t* image, int* step) {
    // Leaves the shared generator reseeded and advanced. The overload above touches only the
    // generator it is handed.
    PaintTerrainPatch(terrain, grounds, minX, minZ, maxX, maxZ, image, SharedRandom(), step);
}

}  // namespace I3D
