#pragma once
// The credits: the whole credits file rising from the bottom of the screen
// and starting again once its last line has left the top.

#include <cstdint>
#include <string>

#include "engine/resources/render_context.h"

namespace KX {

class CreditsScroller {
  public:
    static constexpr float kSpeed = 0.2f;
    static constexpr float kLineHeight = 0.075f;

    // Reads the file whole. A file that cannot be read gives an empty text
    // (the credits then show nothing, but still run).
    void Load(const char* file);
    // Rises by dt x 0.2 and wraps; then draws the text.
    void Advance(float dt);
    void Render(const I3D::RenderContext& context, float dt);

    const std::string& Text() const { return text_; }
    float Scroll() const { return scroll_; }
    int32_t LineCount() const { return lineCount_; }

  private:
    std::string text_;
    float scroll_ = 0;
    int32_t lineCount_ = 0;
};

}  // namespace KX
