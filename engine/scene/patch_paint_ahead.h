#pragma once
// Terrain patches are painted one by one as the quad tree links its patch
// nodes, and painting is most of a mission's start. Given the rectangles in
// the order they will be asked for, this paints the next few side by side on
// worker threads the first time one of them is asked for, so a start costs
// the painting of one patch per batch instead of one per patch. Only a batch
// is held at a time (a quarter of a megabyte per patch).

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/scene/ground_image.h"
#include "engine/scene/terrain_interface.h"

namespace I3D {

class Terrain;

class PatchPaintAhead {
  public:
    // Forgets what was planned and painted before.
    void Plan(std::vector<PatchRect> rects);
    void Clear() { Plan({}); }

    // The image of rect when it is the next planned one, painted with a
    // generator of its own, and the state that generator was left in (the
    // state painting it with the shared generator would leave). False when
    // rect is not next in the plan or its painting failed: the caller
    // paints it itself.
    bool Take(const Terrain& terrain, const GroundImage (&grounds)[kGroundTextureCount],
              const PatchRect& rect, std::vector<uint32_t>& image, uint32_t& randomState);

    // Worker threads per batch: the cores the process may use, at most 8.
    static int Workers();

  private:
    struct Painted {
        PatchRect rect;
        std::vector<uint32_t> image;
        uint32_t randomState = 0;
        bool ok = false;
    };
    void PaintNextBatch(const Terrain& terrain, const GroundImage (&grounds)[kGroundTextureCount]);

    std::vector<PatchRect> plan_;
    size_t next_ = 0;  // first planned rect not yet painted
    std::deque<Painted> ready_;
};

}  // namespace I3D
