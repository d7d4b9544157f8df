#pragma once
// Shape drawing on generator pictures, anti-aliased by coverage.

#include "tools/content/image.h"

namespace content {

// Coverage of a disc edge: 1 inside radius - 0.5, 0 outside radius + 0.5.
float Coverage(float distance, float radius);
float Clamp01(float v);
float SmoothStep(float e0, float e1, float x);

void FillRect(Image& image, int x0, int y0, int x1, int y1, Color c);  // [x0, x1) x [y0, y1)
void FillDisc(Image& image, float cx, float cy, float r, Color c, float opacity = 1);
void Ring(Image& image, float cx, float cy, float r, float width, Color c, float opacity = 1);
void Line(Image& image, float x0, float y0, float x1, float y1, float width, Color c,
          float opacity = 1);
// Filled triangle (any winding).
void FillTriangle(Image& image, float ax, float ay, float bx, float by, float cx, float cy, Color c,
                  float opacity = 1);

void GreyRect(GreyImage& image, int x0, int y0, int x1, int y1, float v);
void GreyDisc(GreyImage& image, float cx, float cy, float r, float v);
void GreyLine(GreyImage& image, float x0, float y0, float x1, float y1, float width, float v);
void GreyTriangle(GreyImage& image, float ax, float ay, float bx, float by, float cx, float cy,
                  float v);

// Distance from point p to segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by);

}  // namespace content
