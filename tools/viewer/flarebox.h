#pragma once
// The particle-effect viewer: one effect of the library (type 2) running in
// a loop in a 400 x 400 window. The designer turns it by dragging with the
// left button, zooms with the wheel, toggles wireframe with W or F8, swaps
// its texture for any bitmap through File > Load... and ends with Escape.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/growable_array.h"
#include "engine/effects/particle_effect.h"
#include "engine/effects/particle_effect_type.h"
#include "engine/effects/world_pfx_interface.h"
#include "engine/platform/d3d/d3d_window.h"
#include "engine/platform/events.h"
#include "engine/resources/render_context.h"
#include "engine/scene/managed_object.h"
#include "tools/viewer/viewer_clock.h"
#include "tools/viewer/viewer_cursor.h"
#include "tools/viewer/viewer_fx_renderer.h"
#include "tools/viewer/viewer_window.h"

namespace Flarebox {

constexpr const char* kErrorLog = "ErrorFlarebox.txt";
constexpr uint32_t kLoadCommand = 1024;

class Flarebox : public IEV::EventListener<I3D::D3DWEvent> {
  public:
    enum Flags : uint8_t { Wireframe = 1, NoCulling = 2, AlphaTest = 4, AlphaBlending = 8 };
    static constexpr int32_t kEffectType = 2;

    explicit Flarebox(std::unique_ptr<ViewerCursor> cursor = MakeSystemCursor());
    ~Flarebox() override;
    Flarebox(const Flarebox&) = delete;
    Flarebox& operator=(const Flarebox&) = delete;

    // Start-up. A window that cannot be made is reported at once (a line
    // in "ErrorFlarebox.txt" and a message box) and gives false; every
    // other failure (a device that cannot be made among them) is thrown.
    bool Create(HINSTANCE instance, int showCommand);
    // One frame; failures leave it as "Flarebox::MainLoop#<step>" unless
    // they are texts already.
    void MainLoop();
    void OnEvent(I3D::D3DWEvent event) override;
    // The device's states, at start and after every reset.
    void Init3D();

    // Called with the device once each frame is drawn, before it is
    // presented (pictures for tests).
    void ObserveFrames(std::function<void(IDirect3DDevice8*)> observer) {
        frameObserver_ = std::move(observer);
    }

    float Yaw() const { return yaw_; }
    float Pitch() const { return pitch_; }
    float Distance() const { return distance_; }
    uint8_t GetFlags() const { return flags_; }
    const char* TextureName() const { return textureName_.c_str(); }
    IDirect3DTexture8* OverrideTexture() const { return override_; }
    const I3D::ParticleEffect& Effect() const { return effect_; }
    const ViewerFXRenderer& Renderer() const { return renderer_; }
    const I3D::RenderContext& Context() const { return context_; }
    I3D::D3DWindow& Window() { return window_; }
    const I3D::GameTimer& Timer() const { return clock_.Timer(); }

  private:
    // Restarts the effect when it has run its course.
    class CIEffectOwner : public I3D::WorldPFXInterface {
      public:
        explicit CIEffectOwner(Flarebox& viewer) : viewer_(viewer) {}
        void EffectFinished(I3D::ParticleEffect* effect) override;

      private:
        Flarebox& viewer_;
    };
    // The effect registers with it; the draw list is filled directly.
    class CIInertSpace : public I3D::SpaceManagerInterface {
      public:
        void Add(I3D::ManagedObject*) override {}
        void Remove(I3D::ManagedObject*) override {}
        void Update(I3D::ManagedObject*) override {}
    };

    bool CreateWindowAndMenu(int showCommand);
    void CreateEffect();
    void ServeEvents();
    void ServeKey(uint32_t key);
    void LoadChosenBitmap();
    void Turn(int32_t lParam);
    void ZoomByWheel();
    void SetTransforms();
    void DrawFrame(int& step);

    CIEffectOwner effectOwner_{*this};
    ViewerWindow window_;
    I3D::RenderContext context_;
    uint8_t flags_ = 0;
    IDirect3DTexture8* override_ = nullptr;
    std::string textureName_;
    std::unique_ptr<ViewerCursor> cursor_;
    float yaw_ = 0, pitch_ = 0, distance_ = 60.0f;
    D3DCOLOR clearColour_ = 0;
    // The library, the renderer and the space outlive the effect, which
    // leaves the renderer's list and the space as it goes.
    I3D::ParticleEffectLibrary library_;
    ViewerFXRenderer renderer_;
    CIInertSpace space_;
    I3D::ParticleEffect effect_;
    ViewerClock clock_;
    I3D::GrowableArray<I3D::D3DWEvent> events_;
    // The wheel's smoothed zoom and its last position.
    float wheelSmooth_ = 0;
    bool wheelSeen_ = false;
    int32_t wheelLast_ = 0;
    HINSTANCE instance_ = nullptr;
    std::function<void(IDirect3DDevice8*)> frameObserver_;
};

// The entry: start-up, the message loop with one frame whenever no message
// is pending, and the fatal report of anything thrown ("Unhandled
// Exception..." in "Error.txt" and a message box). Returns the exit code.
int Run(Flarebox& viewer, HINSTANCE instance, int showCommand);
// The message loop alone, over a viewer already created: 0 after WM_QUIT,
// -1 after the fatal report.
int RunMessageLoop(Flarebox& viewer);

}  // namespace Flarebox
