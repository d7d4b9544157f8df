#pragma once
// The drawing order of the visible effects: roughly far to near, with the
// effects of one texture that lie close behind one another drawn as one run
// so that the texture changes seldom. Each run starts at the farthest effect
// not yet placed and takes the following effects of its texture that lie
// less than kRunDepth nearer. With one bucket this is plain far to near.

#include <cstdint>
#include <vector>

#include "engine/core/growable_array.h"
#include "engine/core/matrix.h"

namespace I3D {

class ParticleEffect;

class ParticleFXOrder {
  public:
    static constexpr float kRunDepth = 5.0f;

    // Depth of a point: z in view space (divided by w unless w is 0).
    // Non-finite and huge depths are limited so that every effect keeps
    // its place in the list.
    static float DepthOf(const Vector3& position, const Matrix4& view);

    // Reorders list in place. bucketOf gives each effect's bucket in
    // [0, bucketCount); bucketCount is at least 1.
    template <class BucketOf>
    void Order(GrowableArray<ParticleEffect*>& list, const Matrix4& view, int32_t bucketCount,
               BucketOf&& bucketOf) {
        Reset(bucketCount);
        for (ParticleEffect* effect : list) Place(effect, view, bucketOf(effect));
        Merge(list);
    }

  private:
    struct Entry {
        ParticleEffect* effect;
        float depth;
    };
    void Reset(int32_t bucketCount);
    void Place(ParticleEffect* effect, const Matrix4& view, int32_t bucket);
    void Merge(GrowableArray<ParticleEffect*>& list);

    // Kept between frames so that ordering allocates nothing once warm.
    std::vector<std::vector<Entry>> buckets_;
    std::vector<size_t> read_;
    int32_t used_ = 0;
};

}  // namespace I3D
