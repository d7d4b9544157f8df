#pragma once
// A clickable textured rectangle in normalised screen coordinates, cut from
// one cell of a sprite sheet, with an optional caption drawn over it.

#include <cstdint>

#include "engine/core/fixed_text.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/render_context.h"
#include "engine/scene/renderable.h"

namespace I3D {

struct ButtonCreateInfo {
    const RenderContext* context = nullptr;
    int32_t columns = 1;  // of the sprite sheet; below 1 counts as 1
    int32_t rows = 1;
    int32_t frame = 0;   // column frame mod columns, row frame div columns
    float x = 0, y = 0;  // lower-left corner
    float width = 0, height = 0;
    IDirect3DTexture8* texture = nullptr;  // none: "Textures\Buttons.bmp"
    Text1024 caption;                      // empty for none
};

class Button : public RenderableIndex {
  public:
    // Copies info, fetches the sheet when none is given (black is
    // transparent) and builds the square of the button's cell.
    void Create(const ButtonCreateInfo& info);
    // After a new device: "Textures\Buttons.bmp" again, whatever the button
    // was created with, and the square uploaded into new buffers.
    void ReloadTextures(const RenderContext& context);

    // Nothing to create lazily: Create(info) builds everything.
    void Create(const RenderContext*) override {}
    // Draws the square (blended by source alpha) and the caption, then gives
    // the render states back. Never looks at the create flag.
    void Render(const RenderContext* context) override;

    // Strictly inside: a point on an edge is outside.
    bool Contains(float px, float py) const;

    const ButtonCreateInfo& Info() const { return info_; }

  private:
    void BuildSquare(int32_t columns, int32_t rows);
    void Upload(IDirect3DDevice8* device);

    ButtonCreateInfo info_;
};

}  // namespace I3D
