/*
 * Gathers the seconds each section of a frame takes and, while visible, shows the averages as a
 * column of bars with text. Time reaches a section's accumulator through Begin and End, or from a
 * SectionProfile that the second Render copies in; the first Render then folds it into the average
 * and draws. sections_ and running_ grow together in Name, so one index serves both. Create must
 * run before anything is drawn, because it fills the squares that ReloadTextures uploads.
 */
#include "engine/ui/profiler.h"

#include <sstream>
#include <string>

#include "engine/platform/processor_clock.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/font.h"
#include "engine/ui/screen_overlay.h"

namespace I3D {

namespace {

// More sections than any owner names; a larger index is a mistake, not a
// reason to allocate.
constexpr int32_t kMaxSections = 256;

double ProcessorSeconds() {
    return double(ProcessorClockMs()) * 0.001;
}

// Precision 2 without a fixed format means two significant digits, not two decimals: 0.1234 reads
// 0.12 and 0.01234 reads 0.012.
std::string ReadOut(const ProfilerSection& section) {
    std::ostringstream text;
    text.precision(2);
    text << section.name.c_str() << ' ' << section.share;
    return text.str();
}

}  // namespace

Profiler::~Profiler() {
    for (ProfilerSection* section : sections_) delete section;
}

void Profiler::Create(const RenderContext& context) {
    // Create may run again on a filled profiler: the owned sections are deleted before the list
    // that points to them is replaced.
    for (ProfilerSection* section : sections_) delete section;
    sections_ = GrowableArray<ProfilerSection*>();
    running_ = GrowableArray<Running>();
    bars_.vertices.SetCount(0);
    bars_.indices.SetCount(0);
    // Square A shows the whole texture, square B its top quarter (the bar).
    const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& p : square) bars_.vertices.Append(ScreenVertex(p[0], p[1], p[0], p[1]));
    // Here v runs against y: y = 0 gives 0.25 and y = 1 gives 0, so the upper edge of the bar
    // takes the texture's v = 0.
    for (const auto& p : square)
        bars_.vertices.Append(ScreenVertex(p[0], p[1], p[0], 0.25f - p[1] / 4));
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) bars_.indices.Append(i);
    visible = false;
    lastTime_ = ProcessorSeconds();
    ReloadTextures(context);
}

void Profiler::ReloadTextures(const RenderContext& context) {
    // The squares stay filled on the CPU side, so a later call with a device can upload them
    // without another Create.
    if (!context.device) return;
    barTexture_ = TextureManager::GetTexture(context, "Textures\\MenuButton.bmp", nullptr, 0);
    bars_.UploadVertices(context.device);
    bars_.UploadIndices(context.device);
}

void Profiler::Name(int32_t index, const char* name) {
    if (index < 0 || index >= kMaxSections) return;
    // Both lists gain one entry per pass. Name(3) on an empty profiler makes sections 0 to 3, of
    // which 0 to 2 stay unnamed until their own call.
    while (sections_.Count() <= index) {
        sections_.Append(new ProfilerSection);
        running_.Append(Running{});
    }
    sections_[index]->name = name;
}

ProfilerSection* Profiler::Section(int32_t index) {
    return sections_.InRange(index) ? sections_[index] : nullptr;
}

void Profiler::Begin(int32_t index) {
    // A second Begin without an End restarts the section, and the time since the first Begin is
    // not counted.
    if (running_.InRange(index)) running_[index].began = std::chrono::steady_clock::now();
}

void Profiler::End(int32_t index) {
    if (!running_.InRange(index)) return;
    Running& r = running_[index];
    if (r.began == std::chrono::steady_clock::time_point{}) return;  // never begun
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - r.began;
    sections_[index]->accumulator += float(spent.count());
    // Back to the mark for "never begun", so a second End adds nothing.
    r.began = {};
}

void Profiler::Decay() {
    for (ProfilerSection* s : sections_) {
        // A steady 0.01 s per frame moves the average from 0 to 0.00005 on the first frame and to
        // about 63 % of 0.01 after 200 frames.
        s->average = 0.995f * s->average + 0.005f * s->accumulator;
        s->accumulator = 0;
    }
}

void Profiler::Render(const RenderContext& context) {
    // Comes before the visibility test so that the averages stay current and the accumulators are
    // emptied while the bars are hidden.
    Decay();
    if (!visible) return;
    float total = 0;
    for (const ProfilerSection* s : sections_) total += s->average;
    const double now = ProcessorSeconds();
    double elapsed = now - lastTime_;
    lastTime_ = now;
    // Two calls can fall within one tick of the clock. The huge divisor makes this frame's
    // contribution to the share nearly zero instead of dividing by zero.
    if (elapsed == 0) elapsed = 1000000;
    if (!context.device) return;
    // DrawBar divides by total, which is 0 until some section has measured time.
    if (total != 0) {
        for (int32_t i = 0; i < sections_.Count(); ++i) DrawBar(context, i, total, elapsed);
    }
    context.device->SetRenderState(D3DRS_LIGHTING, TRUE);
    RestoreCameraTransforms(context);
}

// The bars use whatever blending the frame left set.
void Profiler::DrawBar(const RenderContext& context, int32_t i, float total, double elapsed) {
    IDirect3DDevice8* device = context.device;
    ProfilerSection& s = *sections_[i];
    const float n = float(sections_.Count());
    // A section averaging 0.002 of a total of 0.008 gets 0.25 x 1.8 = 0.45; a section with all the
    // time would reach from -0.9 to 0.9.
    const float length = s.average / total * 1.8f;
    // With 11 sections the lower edges lie 1.8 / 12 = 0.15 apart, from 0.75 down to -0.75, and
    // each bar is 1.8 / 22, about 0.08, high, which leaves a gap between them.
    const float y = 0.9f - float(i + 1) * 1.8f / (n + 1);
    const float h = 1.8f / (2 * n);
    device->SetTexture(0, barTexture_);
    UseScreenTransforms(device);
    const D3DMATRIX world = ScreenRectTransform(-0.9f, y, length, h);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    if (bars_.vertexBuffer && bars_.indexBuffer) {
        device->SetVertexShader(kModelVertexFormat);
        device->SetStreamSource(0, bars_.vertexBuffer, MeshBuffer<ModelVertex>::kStride);
        // The base vertex 4 is added to every index, so 0 to 3 address square B.
        device->SetIndices(bars_.indexBuffer, 4);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
    }
    // 0.002 s of an elapsed 0.02 s is 0.1; only a twentieth of the new value enters per display,
    // which steadies the number.
    s.share = 0.95f * s.share + 0.05f * float(double(s.average) / elapsed);
    DrawText(context, ReadOut(s).c_str(), -0.9f, y + h * 0.6666667f, h / 3, h / 3, 0.5f);
}

void Profiler::Render(const RenderContext& context, SectionProfile& profile) {
    for (int32_t i = 0; i < profile.Count() && i < kMaxSections; ++i) {
        SectionProfile::Section& measured = profile.Get(i);
        // Name runs only for a missing section or a changed name. The loop's limit keeps i within
        // what Name accepts, so Section(i) is not null afterwards.
        if (!Section(i) || !(Section(i)->name == measured.name)) Name(i, measured.name.c_str());
        Section(i)->accumulator += measured.accumulator;
        // Emptied once taken over, or the next call would count the same time again.
        profile.Reset(i);
    }
    Render(context);
}

}  // namespace I3D
