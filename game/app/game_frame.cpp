// One frame of the game: flags served first, then keys and the mouse, the
// clock, the story, the cursor, the simulation, and last the drawing and
// presentation. Simulation always happens before the scene is begun.

#include <string>

#include "engine/core/crash_report.h"
#include "engine/core/step_guard.h"
#include "engine/core/text_format.h"
#include "engine/ui/font.h"
#include "game/app/game.h"
#include "game/app/game_wall_clock.h"

namespace KX {

void Game::MainLoop() {
    IEX::Stepped("Unknown Exception in Game::MainLoop#%d", [&](int& step) { FrameSteps(step); });
}

void Game::FrameSteps(int& step) {
    step = 0;
    profiler_.End(kWindows);
    if (!ServeFrameStart(step)) {
        profiler_.Begin(kWindows);
        return;
    }
    const bool worldShown = !storyItem_ || storyItem_->render;
    clock_.Update(GameWallSeconds());
    PublishFrame();
    profiler_.End(kHandlers);

    profiler_.Begin(kCursor);
    step = 2;
    AdvanceStory();
    step = 51;
    ChooseCursor();
    step = 52;
    profiler_.End(kCursor);

    SimulateMission(worldShown, step);
    if (DrawFrame(worldShown, step)) {
        step = 12;
        profiler_.Begin(kWindows);
    }
}

// Pending flags, the device test, keys and the mouse. False when the frame
// ends here: no usable device, or a device reset during this frame's input
// (what would be drawn now belongs to the old device).
bool Game::ServeFrameStart(int& step) {
    if (pendingToggleFullscreen_) {
        pendingToggleFullscreen_ = false;
        window_.ToggleFullscreen();
    }
    if (pendingReinit_) {
        pendingReinit_ = false;
        Init3D(true);
    }
    profiler_.Begin(kTestCoop);
    IDirect3DDevice8* device = window_.GetDevice();
    if (!device || FAILED(device->TestCooperativeLevel())) {
        profiler_.End(kTestCoop);
        return false;
    }
    profiler_.End(kTestCoop);
    profiler_.Begin(kHandlers);
    step = 1;
    ServeEvents();
    ServeMouse();
    if (pendingReinit_) {
        profiler_.End(kHandlers);
        return false;
    }
    return true;
}

void Game::ServeEvents() {
    for (int32_t i = 0; i < events_.Count(); ++i) {
        const I3D::D3DWEvent event = events_[i];
        if (event.type == I3D::D3DWEvent::WindowMessage && event.msg == WM_KEYDOWN)
            OnKey(uint8_t(event.wParam & 0xFF));
    }
    events_.SetCount(0);
}

// What units and projectiles read between frames too: spawns and orders
// from the mouse, the keys and the mission start see this frame's time.
void Game::PublishFrame() {
    IGAME::FrameContext frame;
    frame.dt = clock_.dt;
    frame.now = clock_.now;
    frame.view = context_.view;
    frame.projection = context_.projection;
    frame.viewProjection = context_.viewProjection;
    world_.SetFrame(frame);
}

void Game::SimulateMission(bool worldShown, int& step) {
    if (!IsMissionRunning() || !worldShown) return;
    step = 3;
    profiler_.Begin(kPhysics);
    world_.Physics(world_.Frame());
    profiler_.End(kPhysics);
    step = 4;
    profiler_.Begin(kMissionGoals);
    if (state_ == kMissionRunning) {
        step = 41;
        rules_.CheckEvents();
    }
    step = 42;
    rules_.UpdateAirfields();
    profiler_.End(kMissionGoals);
}

// False when the scene cannot be begun (the frame then ends at once).
bool Game::DrawFrame(bool worldShown, int& step) {
    IDirect3DDevice8* device = context_.device;
    step = 50;
    profiler_.Begin(kBeginScene);
    if (FAILED(device->BeginScene())) {
        profiler_.End(kBeginScene);
        step = 12;
        profiler_.Begin(kWindows);
        return false;
    }
    profiler_.End(kBeginScene);
    step = 53;
    profiler_.Begin(kClear);
    step = 6;
    const bool sky = !wireframe_ && worldShown && state_ != kMainMenu && state_ != kCredits;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, sky ? kSkyColour : 0, 1.0f, 0);
    profiler_.End(kClear);
    if (IsMissionRunning()) DrawMission(worldShown, step);
    step = 20;
    if (state_ == kCredits) credits_.Render(context_, clock_.dt);
    DrawOverlays(step);
    profiler_.Begin(kPresent);
    device->EndScene();
    if (device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
        window_.ResetDirect3D();
    profiler_.End(kPresent);
    return true;
}

void Game::DrawMission(bool worldShown, int& step) {
    IDirect3DDevice8* device = context_.device;
    if (worldShown) {
        step = 70;
        profiler_.Begin(kWorldRender);
        SetBaseMatrices();
        step = 8;
        world_.Render(context_);
        profiler_.End(kWorldRender);
    }
    if (storyItem_) {
        step = 75;
        world_.LightsOff(device);
        step = 76;
        news_.Render(context_);
        step = 78;
        world_.SetupLights(device);
        step = 79;
        if (wireframe_) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    }
}

void Game::DrawOverlays(int& step) {
    profiler_.Begin(kOverlay);
    step = 21;
    menus_.Render(context_);
    step = 22;
    DrawFrameRate();
    step = 23;
    fullscreenButton_.Render(&context_);
    step = 24;
    mouse_.Update(context_);
    step = 25;
    profiler_.End(kOverlay);
    profiler_.Render(context_);
    step = 10;
    if (showDebugText_) DrawDebugText();
}

// The base view of a mission frame: identity view, and a projection with a
// wide near band and depth 1 at the far side.
void Game::SetBaseMatrices() {
    IDirect3DDevice8* device = context_.device;
    const I3D::Matrix4 identity = I3D::Matrix4::Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->GetTransform(D3DTS_VIEW, &context_.view);
    I3D::Matrix4 m1 = identity;
    m1.m[2][3] = 1;
    m1.m[3][3] = 30;
    const I3D::Matrix4 m2 = I3D::Matrix4::Diagonal(4.5454545f, 6.0606060f, 1.6666666f, 1);
    device->MultiplyTransform(D3DTS_PROJECTION, &m1);
    device->MultiplyTransform(D3DTS_PROJECTION, &m2);
    device->GetTransform(D3DTS_PROJECTION, &context_.projection);
}

void Game::DrawFrameRate() {
    if (clock_.average == 0) return;
    const std::string text = std::to_string(int(1.0f / clock_.average)) + " fps";
    I3D::DrawText(context_, text.c_str(), 0.5f, 0.97f, 0.05f, 0.05f, 0.5f);
}

void Game::DrawDebugText() {
    const std::string text =
        I3D::Format("t = %f\n%s", double(clock_.now), IEX::MakeDebugData().c_str());
    I3D::DrawText(context_, text.c_str(), -1.0f, 0.96f, 0.04f, 0.04f, 1.0f);
}

}  // namespace KX
