#pragma once
// A profiler's on-screen read-out. Its owner names the sections and
// brackets the stages of a frame with Begin and End (a monotonic wall
// clock); once per frame Render folds each section's time into a slowly
// moving average and, while visible, draws one bar per section (its share
// of the measured total) with the section's name and its share of the
// wall-clock time.

#include <chrono>
#include <cstdint>

#include "engine/core/fixed_text.h"
#include "engine/core/growable_array.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/model_vertex.h"
#include "engine/resources/render_context.h"
#include "engine/scene/mesh_buffer.h"
#include "engine/scene/section_profile.h"

namespace I3D {

struct ProfilerSection {
    float accumulator = 0;  // seconds measured since the last Render
    float average = 0;
    float share = 0;  // of the wall-clock time, as shown
    Text1024 name;
};

class Profiler : public ProfileDisplayInterface {
  public:
    Profiler() = default;
    ~Profiler() override;
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // Empties the section list, fetches the bar texture and uploads the
    // bars' squares; invisible until switched on.
    void Create(const RenderContext& context);
    // After a new device: the bar texture again and new buffers.
    void ReloadTextures(const RenderContext& context);

    // Names section index, making every section up to it.
    void Name(int32_t index, const char* name);
    // Time between Begin and End adds to the section's accumulator. Indexes
    // of sections never named are ignored.
    void Begin(int32_t index);
    void End(int32_t index);
    // The section, or null for an index never named.
    ProfilerSection* Section(int32_t index);
    int32_t Count() const { return sections_.Count(); }

    // Once per frame, visible or not.
    void Render(const RenderContext& context);
    // Shows another owner's sections: their names and the time measured
    // since the last call are taken over (and their accumulators emptied),
    // then Render.
    void Render(const RenderContext& context, SectionProfile& profile) override;

    bool visible = false;

  private:
    struct Running {
        std::chrono::steady_clock::time_point began{};
    };
    void Decay();
    void DrawBars(const RenderContext& context);
    void DrawBar(const RenderContext& context, int32_t i, float total, double elapsed);

    // Sections are held by pointer so that naming more never moves one.
    GrowableArray<ProfilerSection*> sections_;
    GrowableArray<Running> running_;
    IDirect3DTexture8* barTexture_ = nullptr;
    MeshBuffer<ModelVertex> bars_;
    double lastTime_ = 0;  // processor-clock seconds at the previous display
};

}  // namespace I3D
