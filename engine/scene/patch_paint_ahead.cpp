/*
 * Paints planned terrain patches in batches and hands them out in plan order. Take refills the
 * queue only when it is empty and the requested rectangle is next, then pops one result per call.
 * The threads share the terrain and ground images through const references, and each writes only
 * to its own queue entry.
 */
#include "engine/scene/patch_paint_ahead.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "engine/platform/usable_cores.h"
#include "engine/scene/terrain_painter.h"

namespace I3D {

namespace {

// Catches everything because an exception leaving a worker thread would end the program.
void PaintOne(const Terrain& terrain, const GroundImage (&grounds)[kGroundTextureCount],
              PatchRect rect, std::vector<uint32_t>& image, uint32_t& randomState, bool& ok) {
    try {
        image.assign(size_t(kPatchTextureSize) * kPatchTextureSize, 0);
        RandomGenerator random;
        PaintTerrainPatch(terrain, grounds, rect.minX, rect.minZ, rect.maxX, rect.maxZ,
                          image.data(), random);
        randomState = random.State();
        ok = true;
    } catch (...) {
        // Out of memory: the caller paints this one itself, and reports.
        image.clear();
        ok = false;
    }
}

}  // namespace

int PatchPaintAhead::Workers() {
    return std::clamp(UsableCores(), 1, 8);
}

void PatchPaintAhead::Plan(std::vector<PatchRect> rects) {
    plan_ = std::move(rects);
    next_ = 0;
    ready_.clear();
}

bool PatchPaintAhead::Take(const Terrain& terrain,
                           const GroundImage (&grounds)[kGroundTextureCount], const PatchRect& rect,
                           std::vector<uint32_t>& image, uint32_t& randomState) {
    if (ready_.empty() && next_ < plan_.size() && plan_[next_] == rect)
        PaintNextBatch(terrain, grounds);
    if (ready_.empty() || !(ready_.front().rect == rect)) {
        // Asked out of order: the plan no longer describes what is built.
        Clear();
        return false;
    }
    Painted painted = std::move(ready_.front());
    ready_.pop_front();
    if (ready_.empty() && next_ >= plan_.size()) Clear();
    // A failed patch has still used up its place in the queue, so the patches after it keep
    // matching the plan.
    if (!painted.ok) return false;
    image = std::move(painted.image);
    randomState = painted.randomState;
    return true;
}

void PatchPaintAhead::PaintNextBatch(const Terrain& terrain,
                                     const GroundImage (&grounds)[kGroundTextureCount]) {
    // Take calls this only with planned patches left, so count is at least 1. With 8 workers, 20
    // patches go as 8, 8 and 4.
    size_t count = std::min(plan_.size() - next_, size_t(Workers()));
    // Sized before any thread starts: the workers keep pointers to these entries until they are
    // joined.
    ready_.resize(count);
    for (size_t i = 0; i < count; ++i) ready_[i].rect = plan_[next_ + i];
    next_ += count;
    std::vector<std::thread> workers;
    for (size_t i = 1; i < count; ++i) {
        Painted* p = &ready_[i];
        try {
            workers.emplace_back([&terrain, &grounds, p] {
                PaintOne(terrain, grounds, p->rect, p->image, p->randomState, p->ok);
            });
        } catch (const std::exception&) {
            // No thread to be had: painted below on this one.
            break;
        }
    }
    // The calling thread paints entry 0 itself, so a batch of one starts no thread.
    PaintOne(terrain, grounds, ready_[0].rect, ready_[0].image, ready_[0].randomState,
             ready_[0].ok);
    for (std::thread& worker : workers) worker.join();
    // Entries whose thread never started. If the third launch of 8 entries fails, two workers did
    // 1 and 2, and this loop paints 3 to 7.
    for (size_t i = workers.size() + 1; i < count; ++i)
        PaintOne(terrain, grounds, ready_[i].rect, ready_[i].image, ready_[i].randomState,
                 ready_[i].ok);
}

}  // namespace I3D
