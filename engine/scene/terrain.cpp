/*
 * Builds a square landscape on a height grid and answers point queries about it. Create runs the
 * stages in a fixed order: region triangles set base height and roughness, a blur softens their
 * borders, noise scaled by roughness is added, and ways are smoothed. The slope map and the water
 * table are then derived from the finished heights. World coordinates are centred on the origin
 * and span size_; queries turn them into a grid cell and a fraction, clamp them at the border and
 * blend four neighbours.
 */
#include "engine/scene/terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/exceptions.h"
#include "engine/core/random.h"

namespace I3D {

namespace {

constexpr int kRegionTypes = 7;
// Indexed by region type like kRoughness below, so both tables need kRegionTypes entries in the
// same order.
constexpr float kBaseHeight[kRegionTypes] = {10.0f, 25.0f, -10.0f, -40.0f, -19.0f, -60.0f, -30.0f};
constexpr float kRoughness[kRegionTypes] = {0.3f, 0.5f, 0.12f, 0.25f, 0.3f, 0.25f, 0.3f};
constexpr float kDefaultRoughness = 0.12f;
// Octave k has a lattice of 2^k points a side: 16 at the first octave, 256 at the last.
constexpr int kFirstOctave = 4;
constexpr int kLastOctave = 8;
constexpr int kFirstDetailOctave = 6;
constexpr int kSmoothingPasses = 4;
constexpr float kWayStep = 5.0f;
constexpr float kWayRadius = 2.0f;
constexpr float kSlopeClearStep = 0.5f;

bool IsRegionType(int type) {
    return type >= 0 && type < kRegionTypes;
}

// Clamps before truncating so that NaN and far-away values become a border
// index instead of undefined behaviour.
int ClampToIndex(float v, int last) {
    if (!(v > 0)) return 0;
    if (v >= float(last)) return last;
    return int(v);
}

float ClampCoordinate(float v, float hi) {
    if (!(v > 0)) return 0;  // NaN goes to 0 as well
    return v > hi ? hi : v;
}

int ClampInt(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Mean of the (2 * reach + 1)^2 cells around (x, z), neighbours outside the
// grid replaced by the nearest border cell.
float BoxSum(const std::vector<float>& grid, int w, int h, int x, int z, int reach) {
    float sum = 0;
    for (int dj = -reach; dj <= reach; ++dj) {
        // A border cell stands in for its missing neighbours, so the number of summands stays
        // fixed: at x = 0 with reach 2, column 0 counts three times.
        const float* row = &grid[size_t(ClampInt(z + dj, 0, h - 1)) * w];
        for (int di = -reach; di <= reach; ++di) sum += row[ClampInt(x + di, 0, w - 1)];
    }
    // The sum is not divided here. Callers scale it by one over the cell count: 0.04 for reach 2
    // (25 cells), 0.020408163 for reach 3 (49 cells).
    return sum;
}

}  // namespace

void Terrain::Create(int width, int depth, int tilesX, int tilesZ, float size,
                     const TerrainWay* ways, int wayCount, const TerrainRegion* regions,
                     int regionCount, int seed) {
    // Two cells a side are the least that the blending can read. The negated test also rejects a
    // NaN size. The check precedes the first assignment, so a rejected call leaves the earlier
    // terrain as it was.
    if (width < 2 || depth < 2 || tilesX < 2 || tilesZ < 2 || !(size > 0) || !std::isfinite(size))
        IEX::ThrowText("Terrain::Create: invalid grid %d x %d, tiles %d x %d, size %f", width,
                       depth, tilesX, tilesZ, size);
    paintAhead_.Clear();
    width_ = width;
    depth_ = depth;
    tilesX_ = tilesX;
    tilesZ_ = tilesZ;
    size_ = size;
    size_t cells = size_t(width) * depth;
    heights_.assign(cells, 0.0f);
    detail_.assign(cells, 0.0f);
    roughness_.assign(cells, kDefaultRoughness);
    slope_.assign(size_t(tilesX) * tilesZ, 0.0f);

    regions_.SetCount(0);
    for (int i = 0; i < regionCount; ++i)
        if (IsUsable(regions[i])) regions_.Append(regions[i]);
    ways_.SetCount(0);
    for (int i = 0; i < wayCount; ++i)
        if (IsUsable(ways[i])) ways_.Append(ways[i]);
    seed_ = seed;

    FillRegions();
    // Must precede AddNoise, which draws its lattices from Random.
    SeedRandom(uint32_t(seed));
    SmoothPasses();
    AddNoise();
    SmoothWays();
    // Needs the final heights, and must run before ClearWaysFromSlopeMap, whose zeros it would
    // otherwise overwrite.
    BuildSlopeMap();
    ClearWaysFromSlopeMap();
    BuildWaterTable();
}

// Where regions overlap, the later one wins. Cells outside the regions keep height 0 and the
// default roughness, as do those covered only by a region of unknown type.
void Terrain::FillRegions() {
    for (int k = 0; k < regions_.Count(); ++k) {
        const TerrainRegion& region = regions_[k];
        if (!IsRegionType(region.type)) continue;
        FillTriangle(heights_, region, kBaseHeight[region.type]);
        FillTriangle(roughness_, region, kRoughness[region.type]);
    }
}

void Terrain::FillTriangle(std::vector<float>& grid, const TerrainRegion& r, float value) {
    // With width_ 256 and size_ 1000, x = 250 becomes 256 * 0.75 = 192. Corners beyond the grid
    // are pulled onto its border, which keeps the loops below short but alters the triangle's
    // shape there.
    auto gx = [&](float x) { return ClampCoordinate(width_ * (x / size_ + 0.5f), width_ - 1); };
    auto gz = [&](float z) { return ClampCoordinate(depth_ * (z / size_ + 0.5f), depth_ - 1); };
    float x0 = gx(r.x1), z0 = gz(r.z1);
    float x1 = gx(r.x2), z1 = gz(r.z2);
    float x2 = gx(r.x3), z2 = gz(r.z3);
    int iFirst = int(std::min({x0, x1, x2})), iLast = int(std::max({x0, x1, x2}));
    int jFirst = int(std::min({z0, z1, z2})), jLast = int(std::max({z0, z1, z2}));
    for (int i = iFirst; i <= iLast; ++i)
        for (int j = jFirst; j <= jLast; ++j)
            if (TriangleContains(x0, z0, x1, z1, x2, z2, float(i), float(j)) && i < width_ &&
                j < depth_)
                grid[size_t(j) * width_ + i] = value;
}

// Blurs in place, so a cell averages neighbours already smoothed in this pass with others still
// untouched. The result depends on the loop order: swapping the loops or writing to a second
// buffer would change the terrain.
void Terrain::SmoothPasses() {
    for (int pass = 0; pass < kSmoothingPasses; ++pass)
        for (int x = 0; x < width_; ++x)
            for (int z = 0; z < depth_; ++z) {
                size_t cell = size_t(z) * width_ + x;
                heights_[cell] = 0.04f * BoxSum(heights_, width_, depth_, x, z, 2);
                roughness_[cell] = 0.04f * BoxSum(roughness_, width_, depth_, x, z, 2);
            }
}

// Sums octaves of lattice noise. Each octave doubles the lattice's resolution and halves the
// amplitude, from 1 at octave 4 to 0.0625 at octave 8.
void Terrain::AddNoise() {
    std::fill(detail_.begin(), detail_.end(), 0.0f);
    std::vector<int> lattice;
    float amplitude = 1.0f;
    for (int octave = kFirstOctave; octave <= kLastOctave; ++octave, amplitude *= 0.5f) {
        int n = 1 << octave;
        lattice.resize(size_t(n) * n);
        // An octave takes n * n draws whatever the grid's size, and in this order; another order
        // would give another landscape for the same seed.
        for (int lx = 0; lx < n; ++lx)
            for (int lz = 0; lz < n; ++lz) lattice[size_t(lx) * n + lz] = Random() % 128 - 64;
        auto at = [&](int lx, int lz) { return float(lattice[size_t(lx) * n + lz]); };
        bool detail = octave >= kFirstDetailOctave;
        for (int x = 0; x < width_; ++x) {
            // With width_ 512 and n = 16, x = 40 gives 1.25: lattice column 1, a quarter of the
            // way to column 2. Past the last column the neighbour is clamped to it.
            float fx = float(x) * float(n) / float(width_);
            int ix = int(fx);
            float tx = fx - float(ix);
            int ix1 = std::min(ix + 1, n - 1);
            for (int z = 0; z < depth_; ++z) {
                float fz = float(z) * float(n) / float(depth_);
                int iz = int(fz);
                float tz = fz - float(iz);
                int iz1 = std::min(iz + 1, n - 1);
                float v = (at(ix, iz) * (1 - tx) + at(ix1, iz) * tx) * (1 - tz) +
                          (at(ix, iz1) * (1 - tx) + at(ix1, iz1) * tx) * tz;
                size_t cell = size_t(z) * width_ + x;
                // Roughness scales the height only: at 0.12 a lattice value of -64 lowers the
                // first octave by 7.68. The detail grid takes the unscaled noise of octaves 6 and
                // up.
                heights_[cell] += v * roughness_[cell] * amplitude;
                if (detail) detail_[cell] += v * amplitude;
            }
        }
    }
}

void Terrain::SmoothWays() {
    for (int k = 0; k < ways_.Count(); ++k) {
        const TerrainWay& way = ways_[k];
        float dx = way.x2 - way.x1, dz = way.z2 - way.z1;
        float length = std::sqrt(dx * dx + dz * dz);
        // A way without length has no direction to divide by; the negated test skips NaN too.
        if (!(length > 0)) continue;
        // Counted in integers: a float t stalls once t + 5 == t.
        for (int64_t step = 0;; ++step) {
            float t = float(step) * kWayStep;
            // Points lie 5 world units apart from the way's start: a length of 12 gives 0, 5 and
            // 10, so the far end itself is not a centre.
            if (!(t <= length)) break;
            Smooth(way.x1 + t * dx / length, way.z1 + t * dz / length, kWayRadius);
        }
    }
}

// Averages 7 by 7 boxes over the square of cells around a point, in place. The point is in world
// units, but the radius counts grid cells: 2 covers 5 by 5 cells.
void Terrain::Smooth(float x, float z, float radius) {
    if (width_ == 0) return;
    float gx = width_ * (x / size_ + 0.5f), gz = depth_ * (z / size_ + 0.5f);
    constexpr float kFar = 1.0e9f;
    // Keeps the conversions to int64_t below in range; written negated so that NaN returns here as
    // well.
    if (!(std::fabs(gx) < kFar) || !(std::fabs(gz) < kFar) || !(radius < kFar)) return;
    int64_t cx = int64_t(gx), cz = int64_t(gz);
    // A radius of -1 or less makes low exceed reach, so the loops do nothing; one between -1 and 1
    // truncates to 0 and smooths a single cell.
    int64_t reach = radius > -kFar ? int64_t(radius) : int64_t(-kFar);
    int64_t low = -reach;  // trunc(-r) == -trunc(r)
    // Cells outside the grid are skipped, so only the part inside is walked.
    int64_t iFirst = std::max(low, -cx), iLast = std::min(reach, int64_t(width_ - 1) - cx);
    int64_t jFirst = std::max(low, -cz), jLast = std::min(reach, int64_t(depth_ - 1) - cz);
    for (int64_t i = iFirst; i <= iLast; ++i)
        for (int64_t j = jFirst; j <= jLast; ++j) {
            int cellX = int(cx + i), cellZ = int(cz + j);
            heights_[size_t(cellZ) * width_ + cellX] =
                BoxSum(heights_, width_, depth_, cellX, cellZ, 3) * 0.020408163f;
        }
}

// A tile holds either a region mark, -1 for type 1 and -2 for type 3, or a non-negative steepness.
// The last region of those two types that contains the tile's low corner decides the mark.
void Terrain::BuildSlopeMap() {
    for (int i = 0; i < tilesX_; ++i)
        for (int j = 0; j < tilesZ_; ++j) {
            float x = (float(i) / float(tilesX_) - 0.5f) * size_;
            float z = (float(j) / float(tilesZ_) - 0.5f) * size_;
            float value = 0;
            for (int k = 0; k < regions_.Count(); ++k) {
                const TerrainRegion& region = regions_[k];
                if (!RegionContains(region, x, z)) continue;
                if (region.type == 1) value = -1.0f;
                if (region.type == 3) value = -2.0f;
            }
            // Unmarked tiles get the height change to the next tile along both axes, added up. It
            // is not divided by the distance, so the values depend on the tile size.
            if (value >= 0) {
                float here = GetHeight(x, z);
                value = std::fabs(GetHeight(x + size_ / tilesX_, z) - here) +
                        std::fabs(GetHeight(x, z + size_ / tilesZ_) - here);
            }
            slope_[size_t(j) * tilesX_ + i] = value;
        }
}

// Sets the tiles along the ways to slope 0, region marks included. It walks in tile coordinates by
// half a tile, so a way 3 tiles long is sampled at 7 points.
void Terrain::ClearWaysFromSlopeMap() {
    for (int k = 0; k < ways_.Count(); ++k) {
        const TerrainWay& way = ways_[k];
        float ax = (way.x1 / size_ + 0.5f) * tilesX_, az = (way.z1 / size_ + 0.5f) * tilesZ_;
        float bx = (way.x2 / size_ + 0.5f) * tilesX_, bz = (way.z2 / size_ + 0.5f) * tilesZ_;
        float dx = bx - ax, dz = bz - az;
        float length = std::sqrt(dx * dx + dz * dz);
        // A way without length gets a zero direction instead of a division by zero, and still
        // clears the one tile it stands on.
        float ux = length > 0 ? dx / length : 0, uz = length > 0 ? dz / length : 0;
        for (int64_t step = 0;; ++step) {
            float t = float(step) * kSlopeClearStep;
            if (!(t <= length)) break;
            int i = ClampToIndex(ax + ux * t, tilesX_ - 1);
            int j = ClampToIndex(az + uz * t, tilesZ_ - 1);
            slope_[size_t(j) * tilesX_ + i] = 0;
        }
    }
}

void Terrain::BuildWaterTable() {
    for (auto& row : water_) std::fill(std::begin(row), std::end(row), 0);
    // One cell below the water level marks its whole block. Multiplying before the integer
    // division keeps the block index under kWaterBlocks, as x and z stay below the grid's size.
    for (int x = 0; x < width_; ++x)
        for (int z = 0; z < depth_; ++z)
            if (Height(x, z) < kWaterLevel)
                water_[z * kWaterBlocks / depth_][x * kWaterBlocks / width_] = 1;
}

Terrain::GridAxis Terrain::Axis(float v, int cells, int margin) const {
    // A margin of 2 keeps the cell at most cells - 2, so that its right neighbour exists. With 256
    // cells the limit is cell 254 with fraction 0: cell 255 is then read, but has no weight.
    float g = ClampCoordinate(cells * (v / size_ + 0.5f), float(cells - margin));
    int i = int(g);
    return {i, g - float(i)};
}

// Reads the given cell, its right neighbour and the two in the next row without a range check, so
// both axes must leave room for one more cell.
float Terrain::Blend(const std::vector<float>& grid, int w, GridAxis x, GridAxis z) {
    int ix = x.cell;
    float fx = x.fraction, fz = z.fraction;
    const float* row0 = &grid[size_t(z.cell) * w];
    const float* row1 = row0 + w;
    return (row0[ix] * (1 - fx) + row0[ix + 1] * fx) * (1 - fz) +
           (row1[ix] * (1 - fx) + row1[ix + 1] * fx) * fz;
}

float Terrain::SampleGrid(const std::vector<float>& grid, int w, int h, float x, float z) const {
    return Blend(grid, w, Axis(x, w, 2), Axis(z, h, 2));
}

// Takes axes already computed, so one axis can serve several points. They must belong to the
// height grid and keep the margin that Blend needs.
float Terrain::HeightAt(GridAxis x, GridAxis z) const {
    if (heights_.empty()) return 0;
    return Blend(heights_, width_, x, z);
}

float Terrain::GetHeight(float x, float z) const {
    if (heights_.empty()) return 0;
    return SampleGrid(heights_, width_, depth_, x, z);
}

void Terrain::PrefetchHeight(float x, float z) const {
    if (heights_.empty()) return;
    // The same axes as in GetHeight; with another margin, points near the border could load the
    // wrong cells.
    const GridAxis ax = Axis(x, width_, 2), az = Axis(z, depth_, 2);
    const float* row0 = heights_.data() + size_t(az.cell) * width_ + ax.cell;
    const float* row1 = row0 + width_;
    // The cell and its right neighbour may lie on two lines.
    __builtin_prefetch(row0);
    __builtin_prefetch(row0 + 1);
    __builtin_prefetch(row1);
    __builtin_prefetch(row1 + 1);
}

// Region marks are blended like slopes, so near a marked tile the result can be negative or lie
// between the marks.
float Terrain::GetSlope(float x, float z) const {
    if (slope_.empty()) return 0;
    return SampleGrid(slope_, tilesX_, tilesZ_, x, z);
}

// Height differences over 6 units give the normal (-dx / 6, 1, -dz / 6), here multiplied by 36 to
// save the divisions. Level ground gives (0, 1, 0), and the positive middle part keeps the length
// above zero.
void Terrain::GetNormal(Vector3& out, float x, float z) const {
    float dx = GetHeight(x + 3, z) - GetHeight(x - 3, z);
    float dz = GetHeight(x, z + 3) - GetHeight(x, z - 3);
    out = Normalize(Vector3(-6 * dx, 36, -6 * dz));
}

// Water costs the full 1. On land a slope of 10 costs 0.4, and from 25 on the cost stays 1. The
// absolute value turns the region marks -1 and -2 into the small costs 0.04 and 0.08.
float Terrain::GetGroundCost(float x, float z) const {
    if (GetHeight(x, z) < kWaterLevel) return 1.0f;
    return std::min(std::fabs(GetSlope(x, z)) * 0.04f, 1.0f);
}

// Blocks outside the table count as dry. The row comes from z and the column from x, as
// BuildWaterTable stores them.
bool Terrain::HasWater(int i, int j) const {
    if (i < 0 || i >= kWaterBlocks || j < 0 || j >= kWaterBlocks) return false;
    return water_[j][i] != 0;
}

bool Terrain::InRegion(float x, float z) const {
    for (int k = 0; k < regions_.Count(); ++k)
        if (regions_[k].type != 2 && RegionContains(regions_[k], x, z)) return true;
    return false;
}

// -2 is the lowest value in the slope map, so a blend with a tile of another value lies above it
// and yields 1.
float Terrain::GetType3Factor(float x, float z) const {
    return GetSlope(x, z) == -2.0f ? 0.0f : 1.0f;
}

// Replaces the path with the straight line from start to goal; heights, slopes and water play no
// part.
void Terrain::FindPath(float startX, float startZ, float goalX, float goalZ,
                       GrowableArray<Vector2>& path, bool /*water*/) const {
    path.SetCount(0);
    path.Append(Vector2{startX, startZ});
    path.Append(Vector2{goalX, goalZ});
}

// Water rules out trees before regions are looked at. Otherwise the last containing region of
// types 0 to 3 decides; other types leave the value so far, so type 2 followed by type 5 stays at
// 1.
float Terrain::GetTreeDensity(float x, float z) const {
    if (GetHeight(x, z) < kWaterLevel) return 0.0f;
    float density = 0.5f;
    for (int k = 0; k < regions_.Count(); ++k) {
        const TerrainRegion& region = regions_[k];
        if (!RegionContains(region, x, z)) continue;
        switch (region.type) {
            case 0:
                density = 0.2f;
                break;
            case 1:
                density = 0.0f;
                break;
            case 2:
                density = 1.0f;
                break;
            case 3:
                density = 0.0f;
                break;
            default:
                break;
        }
    }
    return density;
}

float Terrain::SampleDetail(float x, float z) const {
    return DetailAt(DetailAxisX(x), DetailAxisZ(z));
}

float Terrain::DetailAt(GridAxis x, GridAxis z) const {
    if (detail_.empty()) return 0;
    int ix = x.cell, iz = z.cell;
    float fx = x.fraction, fz = z.fraction;
    // Neighbours are clamped here, unlike in Blend, so an axis may reach the last cell, which is
    // then blended with itself.
    int ix1 = std::min(ix + 1, width_ - 1), iz1 = std::min(iz + 1, depth_ - 1);
    auto d = [&](int i, int j) { return detail_[size_t(j) * width_ + i]; };
    return (d(ix, iz) * (1 - fx) + d(ix1, iz) * fx) * (1 - fz) +
           (d(ix, iz1) * (1 - fx) + d(ix1, iz1) * fx) * fz;
}

}  // namespace I3D
