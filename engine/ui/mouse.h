#pragma once
// The mouse as the game and the viewer use it: the cursor position in
// normalised screen coordinates (x -1 left .. 1 right, y -1 bottom .. 1
// top of the client area), a queue of high-level events made from the
// raw button changes, and the cursor drawn as a textured square.
//
// A left press and release closer than 10 client pixels in both x and y
// is a click; farther in either is the end of a drag. While the left
// button is held every update that sees the cursor moved makes one
// DragMove. A window without a client area (minimised) makes no events
// and keeps the last position.

#include <cstdint>

#include "engine/core/growable_array.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/input/input.h"
#include "engine/platform/win_types.h"
#include "engine/resources/model_vertex.h"
#include "engine/resources/render_context.h"
#include "engine/scene/mesh_buffer.h"

namespace I3D {

enum MouseEventType : int32_t {
    MouseClick = 1,
    MousePress = 2,
    MouseDragEnd = 3,
    MouseRightClick = 4,
    MouseDragMove = 5,
};

struct MouseEvent {
    int32_t type = 0;
    float x = 0, y = 0;
    // Where the left button went down; only for DragEnd and DragMove.
    float startX = 0, startY = 0;
};

class Mouse {
  public:
    static constexpr int32_t kClickPixels = 10;
    static constexpr int32_t kCursorPixels = 24;
    static constexpr DWORD kAlphaReference = 16;
    static constexpr const char* kDefaultCursorName = "Textures\\Mouse.bmp";

    Mouse() = default;
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    // Opens the input on window, reads the client area, loads the default
    // cursor (black is transparent) as the current one and builds the
    // cursor square. Raises the input's and the texture manager's errors.
    void Create(const RenderContext& context, HWND window,
                Input::DeviceFailure onFailure = Input::DeviceFailure::Throw);
    // After a new device: the default cursor again and a new square.
    void Init3D(const RenderContext& context);
    // Once per frame: reads the mouse, queues its events and draws the
    // cursor. The render states it sets are set back (world identity, view
    // and projection from context, lighting on, addressing wrap, alpha test
    // and blending off).
    void Update(const RenderContext& context);
    // Takes the oldest event; false when there is none.
    bool GetEvent(MouseEvent& event);

    float X() const { return x_; }
    float Y() const { return y_; }
    // The image drawn this frame; the game chooses it every frame.
    void SetCursorTexture(IDirect3DTexture8* texture) { cursorTexture_ = texture; }
    IDirect3DTexture8* CursorTexture() const { return cursorTexture_; }
    IDirect3DTexture8* DefaultCursor() const { return defaultCursor_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool IsVisible() const { return visible_; }
    bool IsDragging() const { return dragging_; }
    // The wheel position of the input (120 per notch).
    int32_t Wheel() const { return input_.GetWheel(); }
    const RECT& ClientRect() const { return clientRect_; }
    const MeshBuffer<ModelVertex>& CursorSquare() const { return square_; }
    int32_t QueuedCount() const { return events_.Count() - nextEvent_; }

  private:
    void LoadDefaultCursor(const RenderContext& context);
    void BuildSquare(IDirect3DDevice8* device);
    // Steps 1 to 4 of an update: position, DragMove, the button events.
    void Track(const RenderContext& context);
    void TakeButtonEvents(const POINT& client);
    void Append(int32_t type, float startX = 0, float startY = 0);
    void Draw(const RenderContext& context);

    Input input_;
    HWND window_ = nullptr;
    IDirect3DTexture8* cursorTexture_ = nullptr;
    IDirect3DTexture8* defaultCursor_ = nullptr;
    RECT clientRect_;
    float x_ = 0, y_ = 0;
    float pressX_ = 0, pressY_ = 0;
    int32_t pressPixelX_ = 0, pressPixelY_ = 0;
    bool dragging_ = false;
    bool visible_ = true;
    GrowableArray<MouseEvent> events_;
    int32_t nextEvent_ = 0;
    MeshBuffer<ModelVertex> square_{4};
    // The previous update's position, for DragMove: the first one seen.
    bool seen_ = false;
    float lastX_ = 0, lastY_ = 0;
};

}  // namespace I3D
