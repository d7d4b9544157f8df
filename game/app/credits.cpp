/*
 * Loads a text whole, counts its lines once and moves it up with time until it starts over.
 */
#include "game/app/credits.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/data_path.h"
#include "engine/ui/font.h"

namespace KX {

void CreditsScroller::Load(const char* file) {
    text_.clear();
    scroll_ = 0;
    lineCount_ = 0;
    FILE* f = I3D::OpenDataFile(file, "rb");
    if (!f) return;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text_.append(chunk, n);
    std::fclose(f);
    lineCount_ = int32_t(std::count(text_.begin(), text_.end(), '\n'));
}

void CreditsScroller::Advance(float dt) {
    scroll_ += dt * kSpeed;
    // The extra 2 is the height of the screen: 10 lines wrap past 0.75 + 2 = 2.75, after about
    // 13.75 seconds at 0.2 per second.
    if (scroll_ > float(lineCount_) * kLineHeight + 2.0f) scroll_ = 0;
}

void CreditsScroller::Render(const I3D::RenderContext& context, float dt) {
    Advance(dt);
    I3D::DrawText(context, text_.c_str(), -0.9f, scroll_ - 1.0f, 0.05f, 0.05f, 0.5f);
}

}  // namespace KX
