#pragma once
// What the viewer needs of the mouse: the cursor drawn once per frame, its
// normalised position (x -1 left .. 1 right, y -1 bottom .. 1 top of the
// client area) and the wheel position. Drags arrive as window messages.

#include <cstdint>
#include <memory>

#include "engine/platform/win_types.h"
#include "engine/resources/render_context.h"

namespace Flarebox {

class ViewerCursor {
  public:
    virtual ~ViewerCursor() = default;
    // A mouse that cannot be opened is not an error: it reports nothing.
    virtual void Create(const I3D::RenderContext& context, HWND window) = 0;
    // Reads the mouse and draws the cursor.
    virtual void Update(const I3D::RenderContext& context) = 0;
    virtual float X() const = 0;
    virtual float Y() const = 0;
    virtual int32_t Wheel() const = 0;
};

// The game's mouse object with its default cursor image.
std::unique_ptr<ViewerCursor> MakeSystemCursor();

}  // namespace Flarebox
