/*
 * Builds the draw order in three steps: Reset empties the buckets, Place files each effect with
 * its view depth, and Merge sorts the buckets and rebuilds the list from them. The steps share the
 * buckets, their read positions and the bucket count in use, so they must run in that order.
 */
#include "engine/effects/particle_fx_order.h"

#include <algorithm>
#include <cmath>

#include "engine/effects/particle_effect.h"

namespace I3D {

namespace {
// Depths are kept above the merge's "nothing left" mark.
constexpr float kNothingLeft = -1e9f;
constexpr float kDepthLimit = 1e8f;
}  // namespace

float ParticleFXOrder::DepthOf(const Vector3& position, const Matrix4& view) {
    float depth = TransformCoord(position, view).z;
    // A NaN is never greater than best, so Merge would drop the effect; it sorts last instead.
    if (std::isnan(depth)) return -kDepthLimit;
    return std::clamp(depth, -kDepthLimit, kDepthLimit);
}

void ParticleFXOrder::Reset(int32_t bucketCount) {
    used_ = bucketCount < 1 ? 1 : bucketCount;
    if (int32_t(buckets_.size()) < used_) buckets_.resize(size_t(used_));
    for (int32_t b = 0; b < used_; ++b) buckets_[size_t(b)].clear();
    read_.assign(size_t(used_), 0);
}

void ParticleFXOrder::Place(ParticleEffect* effect, const Matrix4& view, int32_t bucket) {
    // A stray bucket number falls back to 0, so the effect still reaches the list.
    if (bucket < 0 || bucket >= used_) bucket = 0;
    buckets_[size_t(bucket)].push_back({effect, DepthOf(effect->Position(), view)});
}

// Farthest first, equal depths in list order. The list keeps last frame's
// order, so the buckets arrive nearly sorted.
void ParticleFXOrder::Merge(GrowableArray<ParticleEffect*>& list) {
    for (int32_t b = 0; b < used_; ++b)
        std::stable_sort(buckets_[size_t(b)].begin(), buckets_[size_t(b)].end(),
                         [](const Entry& a, const Entry& c) { return a.depth > c.depth; });
    list.SetCount(0);
    for (;;) {
        float best = kNothingLeft;
        int32_t current = -1;
        for (int32_t b = 0; b < used_; ++b) {
            const std::vector<Entry>& bucket = buckets_[size_t(b)];
            size_t at = read_[size_t(b)];
            if (at < bucket.size() && bucket[at].depth > best) {
                best = bucket[at].depth;
                current = b;
            }
        }
        if (current < 0) return;
        const std::vector<Entry>& bucket = buckets_[size_t(current)];
        size_t& at = read_[size_t(current)];
        // The first entry differs by 0, so each pass places at least one. With depths 20, 16, 14
        // in one bucket and 18 in another, the order is 20, 16, 18, 14.
        while (at < bucket.size() && best - bucket[at].depth < kRunDepth)
            list.Append(bucket[at++].effect);
    }
}

}  // namespace I3D
