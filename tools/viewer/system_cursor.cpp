/*
 * Reads the system mouse and turns its screen position into client coordinates from -1 to 1.
 * Create must come first, as Update needs the window; X and Y give the position of the last
 * Update.
 */
#include "engine/platform/input.h"
#include "engine/platform/win_window.h"
#include "tools/viewer/viewer_cursor.h"

namespace Flarebox {

namespace {

// The system mouse read through the input; the pointer itself shows the
// cursor.
class SystemCursor : public ViewerCursor {
  public:
    void Create(const I3D::RenderContext&, HWND window) override {
        window_ = window;
        input_.Create(window, I3D::Input::DeviceFailure::Ignore);
    }
    void Update(const I3D::RenderContext&) override {
        input_.Update();
        I3D::MouseButtonEvent ignored;
        // Button events are taken and dropped so that they do not pile up.
        while (input_.GetEvent(ignored)) {
        }
        POINT p = input_.GetCursor();
        ScreenToClient(window_, &p);
        RECT client;
        GetClientRect(window_, &client);
        float width = float(client.right - client.left), height = float(client.bottom - client.top);
        // Without a client size the last position stays.
        if (width <= 0 || height <= 0) return;
        x_ = 2.0f * float(p.x) / width - 1.0f;
        // Client y runs downwards, so it is flipped: 100 of 400 gives 0.5.
        y_ = 2.0f * (1.0f - float(p.y) / height) - 1.0f;
    }
    float X() const override { return x_; }
    float Y() const override { return y_; }
    int32_t Wheel() const override { return input_.GetWheel(); }

  private:
    I3D::Input input_;
    HWND window_ = nullptr;
    float x_ = 0, y_ = 0;
};

}  // namespace

std::unique_ptr<ViewerCursor> MakeSystemCursor() {
    return std::make_unique<SystemCursor>();
}

}  // namespace Flarebox
