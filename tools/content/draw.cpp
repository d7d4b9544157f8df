/*
 * Paints rectangles, discs, rings, lines and triangles into colour and grey pictures. Box walks
 * the pixels around a shape, clipped to the picture, and hands each pixel's centre to a lambda,
 * which turns a distance into a coverage from 0 to 1. The colour shapes pass coverage times
 * opacity to Image::Blend, so a later shape lies over an earlier one; the grey shapes keep the
 * larger value through GreyImage::Max, so overlaps do not build up. The two rectangle fills skip
 * this path and overwrite whole pixels.
 */
#include "tools/content/draw.h"

#include <algorithm>
#include <cmath>

namespace content {

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

float Coverage(float distance, float radius) {
    return Clamp01(radius + 0.5f - distance);
}

// e0 and e1 must differ, since their difference is the divisor. With e0 above e1 the ramp runs
// downwards instead.
float SmoothStep(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // A segment of zero length takes t = 0 and measures to a, so a Line whose ends coincide comes
    // out as a dot.
    float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = Clamp01(t);
    const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

void FillRect(Image& image, int x0, int y0, int x1, int y1, Color c) {
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) image.At(x, y) = c;
}

namespace {

// Calls f(x, y, coverage) over the bounding box of a shape.
template <typename F>
void Box(int width, int height, float x0, float y0, float x1, float y1, F f) {
    // One spare pixel on each side leaves room for the soft edge, which reaches half a pixel past
    // the shape. With x0 = 7 and x1 = 13 the columns run from 6 to 14. A shape wholly off the
    // picture leaves an empty range.
    const int ix0 = std::max(0, int(std::floor(x0)) - 1),
              iy0 = std::max(0, int(std::floor(y0)) - 1);
    const int ix1 = std::min(width - 1, int(std::ceil(x1)) + 1);
    const int iy1 = std::min(height - 1, int(std::ceil(y1)) + 1);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) f(x, y, float(x) + 0.5f, float(y) + 0.5f);
}

float TriangleCoverage(float px, float py, float ax, float ay, float bx, float by, float cx,
                       float cy) {
    auto edge = [&](float x0, float y0, float x1, float y1) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float len = std::sqrt(dx * dx + dy * dy);
        // Signed distance from the pixel centre to the line through the edge; the sign tells the
        // side.
        return len > 0 ? ((px - x0) * dy - (py - y0) * dx) / len : 0.0f;
    };
    float e0 = edge(ax, ay, bx, by), e1 = edge(bx, by, cx, cy), e2 = edge(cx, cy, ax, ay);
    const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    // Flips the signs for one winding so that inside is positive for both. For (0,0), (4,0), (0,4)
    // the area term is 16 and the point (1,1) gives -1, -1.41, -1 before the flip; the smallest is
    // then 1, full coverage.
    if (area > 0) e0 = -e0, e1 = -e1, e2 = -e2;
    const float inside = std::min({e0, e1, e2});
    return Clamp01(inside + 0.5f);
}

}  // namespace

void FillDisc(Image& image, float cx, float cy, float r, Color c, float opacity) {
    Box(image.width, image.height, cx - r, cy - r, cx + r, cy + r,
        [&](int x, int y, float px, float py) {
            image.Blend(x, y, c, opacity * Coverage(std::hypot(px - cx, py - cy), r));
        });
}

void Ring(Image& image, float cx, float cy, float r, float width, Color c, float opacity) {
    Box(image.width, image.height, cx - r - width, cy - r - width, cx + r + width, cy + r + width,
        [&](int x, int y, float px, float py) {
            // Distance from the circle line, so the band is centred on r: with r = 10 and width =
            // 2 it is solid from 9.5 to 10.5 and gone at 8.5 and 11.5.
            const float d = std::fabs(std::hypot(px - cx, py - cy) - r);
            image.Blend(x, y, c, opacity * Coverage(d, width * 0.5f));
        });
}

void Line(Image& image, float x0, float y0, float x1, float y1, float width, Color c,
          float opacity) {
    const float h = width * 0.5f;
    Box(image.width, image.height, std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h,
        std::max(y0, y1) + h, [&](int x, int y, float px, float py) {
            image.Blend(x, y, c, opacity * Coverage(SegmentDistance(px, py, x0, y0, x1, y1), h));
        });
}

void FillTriangle(Image& image, float ax, float ay, float bx, float by, float cx, float cy, Color c,
                  float opacity) {
    Box(image.width, image.height, std::min({ax, bx, cx}), std::min({ay, by, cy}),
        std::max({ax, bx, cx}), std::max({ay, by, cy}), [&](int x, int y, float px, float py) {
            image.Blend(x, y, c, opacity * TriangleCoverage(px, py, ax, ay, bx, by, cx, cy));
        });
}

void GreyRect(GreyImage& image, int x0, int y0, int x1, int y1, float v) {
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) image.At(x, y) = v;
}

void GreyDisc(GreyImage& image, float cx, float cy, float r, float v) {
    Box(image.width, image.height, cx - r, cy - r, cx + r, cy + r,
        [&](int x, int y, float px, float py) {
            // Max can only raise a pixel, so lowering a value again takes GreyRect, which
            // overwrites.
            image.Max(x, y, v * Coverage(std::hypot(px - cx, py - cy), r));
        });
}

void GreyLine(GreyImage& image, float x0, float y0, float x1, float y1, float width, float v) {
    const float h = width * 0.5f;
    Box(image.width, image.height, std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h,
        std::max(y0, y1) + h, [&](int x, int y, float px, float py) {
            image.Max(x, y, v * Coverage(SegmentDistance(px, py, x0, y0, x1, y1), h));
        });
}

void GreyTriangle(GreyImage& image, float ax, float ay, float bx, float by, float cx, float cy,
                  float v) {
    Box(image.width, image.height, std::min({ax, bx, cx}), std::min({ay, by, cy}),
        std::max({ax, bx, cx}), std::max({ay, by, cy}), [&](int x, int y, float px, float py) {
            image.Max(x, y, v * TriangleCoverage(px, py, ax, ay, bx, by, cx, cy));
        });
}

}  // namespace content
