/*
 * Turns raw mouse input into presses, clicks, drags and right clicks in normalised screen
 * coordinates, and draws the cursor as a textured square. Create comes first, because tracking
 * needs the window and the input device; Init3D makes only the texture and the square again. Each
 * Update reads the position, queues the events of that moment and then draws. GetEvent hands the
 * queue out oldest first and empties it only when it has run out, so callers should read until it
 * returns false.
 */
#include "engine/ui/mouse.h"

#include <cstdlib>

#include "engine/platform/window/win_window.h"
#include "engine/resources/texture_manager.h"

namespace I3D {

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

void Mouse::Create(const RenderContext& context, HWND window, Input::DeviceFailure onFailure) {
    window_ = window;
    input_.Create(window, onFailure);
    // Cleared first, so that a failed GetClientRect leaves an empty rectangle, for which
    // BuildSquare builds nothing. The size must be known before the square is built.
    clientRect_ = RECT();
    GetClientRect(window_, &clientRect_);
    LoadDefaultCursor(context);
    BuildSquare(context.device);
    visible_ = true;
}

void Mouse::Init3D(const RenderContext& context) {
    LoadDefaultCursor(context);
    BuildSquare(context.device);
}

void Mouse::LoadDefaultCursor(const RenderContext& context) {
    // Both pointers are cleared before the device is checked, so without a device no earlier
    // texture stays in use. A cursor other than the default is replaced too.
    defaultCursor_ = cursorTexture_ = nullptr;
    if (!context.device) return;
    defaultCursor_ = TextureManager::GetTexture(context, kDefaultCursorName, nullptr,
                                                TextureManager::AlphaColorKeyZero);
    cursorTexture_ = defaultCursor_;
}

// 24 x 24 pixels with its top-left corner at the cursor's hot spot.
void Mouse::BuildSquare(IDirect3DDevice8* device) {
    const LONG width = clientRect_.right - clientRect_.left;
    const LONG height = clientRect_.bottom - clientRect_.top;
    if (width <= 0 || height <= 0) return;  // the square of the last real size stays
    // The screen is 2 units across, hence the factor 2: in an 800 x 600 client area 24 pixels
    // become 0.06 by 0.08.
    const float w = 2.0f * kCursorPixels / float(width), h = 2.0f * kCursorPixels / float(height);
    square_.vertices.SetCount(0);
    square_.indices.SetCount(0);
    // Top left, bottom left, top right, bottom right.
    const float corners[4][4] = {{0, 0, 0, 0}, {0, -h, 0, 1}, {w, 0, 1, 0}, {w, -h, 1, 1}};
    for (const auto& c : corners) {
        ModelVertex v;
        v.x = c[0];
        v.y = c[1];
        v.nz = -1;
        v.u = c[2];
        v.v = c[3];
        square_.vertices.Append(v);
    }
    // Both triangles wind the same way, so culling treats them alike.
    for (uint16_t i : {0, 1, 2, 1, 3, 2}) square_.indices.Append(i);
    square_.UploadVertices(device);
    square_.UploadIndices(device);
}

// Tracking goes first so that the cursor is drawn at this update's position.
void Mouse::Update(const RenderContext& context) {
    Track(context);
    Draw(context);
}

void Mouse::Track(const RenderContext& context) {
    input_.Update();
    POINT client = input_.GetCursor();
    ScreenToClient(window_, &client);
    RECT rect;
    GetClientRect(window_, &rect);
    // The square's size in screen units depends on the client size, so a resized window needs a
    // new one to keep the cursor's size in pixels.
    if (!SameRect(rect, clientRect_)) {
        clientRect_ = rect;
        BuildSquare(context.device);
    }
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        // No client area: nothing on it to point at. Button changes of this
        // time are dropped rather than served later at a stale place.
        MouseButtonEvent dropped;
        while (input_.GetEvent(dropped)) {
        }
        return;
    }
    // Pixel (200, 150) of an 800 x 600 area becomes (-0.5, 0.5); y is flipped because pixels count
    // downwards. Outside the client area the values go beyond -1 and 1.
    x_ = 2.0f * float(client.x) / float(width) - 1;
    y_ = 2.0f * (1 - float(client.y) / float(height)) - 1;
    // The first position seen counts as no movement.
    if (!seen_) {
        seen_ = true;
        lastX_ = x_;
        lastY_ = y_;
    }
    // Runs before the button events are taken: movement in the update of a press is not yet a
    // drag, and the last movement of a drag is queued ahead of its end.
    if ((x_ != lastX_ || y_ != lastY_) && dragging_) Append(MouseDragMove, pressX_, pressY_);
    lastX_ = x_;
    lastY_ = y_;
    TakeButtonEvents(client);
}

// Every event of one update carries that update's position.
void Mouse::TakeButtonEvents(const POINT& client) {
    MouseButtonEvent raw;
    while (input_.GetEvent(raw)) {
        if (raw.button == 0 && !raw.released) {
            // The press is kept twice: in pixels for the click test at release, and in screen
            // units as the start point of drag events.
            pressPixelX_ = client.x;
            pressPixelY_ = client.y;
            pressX_ = x_;
            pressY_ = y_;
            Append(MousePress);
            dragging_ = true;
        } else if (raw.button == 0) {
            // Each axis is tested on its own, and a distance of exactly kClickPixels is already a
            // drag. Small movements may have sent MouseDragMove before this, so a drag can finish
            // with MouseClick and no MouseDragEnd.
            bool near = std::labs(client.x - pressPixelX_) < kClickPixels &&
                        std::labs(client.y - pressPixelY_) < kClickPixels;
            if (near)
                Append(MouseClick);
            else
                Append(MouseDragEnd, pressX_, pressY_);
            dragging_ = false;
        } else if (raw.button == 1 && raw.released) {
            // The right button reports only its release; its press and the changes of other
            // buttons are taken from the input and dropped.
            Append(MouseRightClick);
        }
    }
}

void Mouse::Append(int32_t type, float startX, float startY) {
    MouseEvent e;
    e.type = type;
    e.x = x_;
    e.y = y_;
    e.startX = startX;
    e.startY = startY;
    events_.Append(e);
}

bool Mouse::GetEvent(MouseEvent& event) {
    if (nextEvent_ >= events_.Count()) {
        events_.SetCount(0);
        nextEvent_ = 0;
        return false;
    }
    // Reading by index leaves room for events appended between two calls; they are found after the
    // ones still waiting.
    event = events_.Data()[nextEvent_++];
    return true;
}

void Mouse::Draw(const RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    if (!device) return;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, kAlphaReference);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Clamping keeps texture filtering from mixing in the opposite edge at the square's border.
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetTexture(0, cursorTexture_);
    const Matrix4 identity = Matrix4::Identity();
    const Matrix4 world = Matrix4::Translation(x_, y_, 0);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetTransform(D3DTS_WORLD, &world);
    // Only the drawing depends on visible_; the states are set and put back either way, so later
    // drawing finds the same ones.
    if (visible_) square_.DrawIndexed(device, kModelVertexFormat);
    // From here fixed values are set, not the ones found on entry: blending and alpha test end up
    // off, lighting on, the world transform identity.
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &context.view);
    device->SetTransform(D3DTS_PROJECTION, &context.projection);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

}  // namespace I3D
