#pragma once
// Named timing sections of one owner (the quad tree's preparation phases
// and drawing passes). Each section accumulates wall time between Begin and
// End; whoever displays the read-outs folds and resets the accumulators.

#include <chrono>
#include <string>
#include <vector>

#include "engine/resources/render_context.h"

namespace I3D {

class SectionProfile;

// Draws the read-outs of a profile (the overlay lives above the scene).
class ProfileDisplayInterface {
  public:
    virtual ~ProfileDisplayInterface() = default;
    virtual void Render(const RenderContext& context, SectionProfile& profile) = 0;
};

class SectionProfile {
  public:
    struct Section {
        float accumulator = 0;  // seconds measured since the last display
        std::string name;
    };

    void Name(int index, const char* name) { At(index).section.name = name; }
    void Begin(int index) { At(index).started = Clock::now(); }
    void End(int index) {
        Entry& e = At(index);
        e.section.accumulator += std::chrono::duration<float>(Clock::now() - e.started).count();
    }
    void Reset(int index) { At(index).section.accumulator = 0; }
    int Count() const { return int(entries_.size()); }
    Section& Get(int index) { return At(index).section; }

    // Hands the read-outs to the display, when one is set.
    void Render(const RenderContext& context) {
        if (display) display->Render(context, *this);
    }

    ProfileDisplayInterface* display = nullptr;

  private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        Section section;
        Clock::time_point started;
    };
    Entry& At(int index) {
        if (index >= int(entries_.size())) entries_.resize(size_t(index) + 1);
        return entries_[size_t(index)];
    }
    std::vector<Entry> entries_;
};

}  // namespace I3D
