#include "engine/ui/mouse.h"
#include "tools/viewer/viewer_cursor.h"

namespace Flarebox {

namespace {

// The game's mouse object: the input, the normalised position and the
// default cursor image drawn as a square. Its clicks and drags are not
// used; the viewer turns by the window's own mouse messages.
class MouseCursor : public ViewerCursor {
  public:
    void Create(const I3D::RenderContext& context, HWND window) override {
        mouse_.Create(context, window, I3D::Input::DeviceFailure::Ignore);
    }
    void Update(const I3D::RenderContext& context) override {
        mouse_.Update(context);
        I3D::MouseEvent unused;
        while (mouse_.GetEvent(unused)) {
        }
    }
    float X() const override { return mouse_.X(); }
    float Y() const override { return mouse_.Y(); }
    int32_t Wheel() const override { return mouse_.Wheel(); }

  private:
    I3D::Mouse mouse_;
};

}  // namespace

std::unique_ptr<ViewerCursor> MakeSystemCursor() {
    return std::make_unique<MouseCursor>();
}

}  // namespace Flarebox
