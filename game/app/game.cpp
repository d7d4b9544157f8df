// Start-up, the device set-up, the loading screen and the game state.

#include "game/app/game.h"

#include <ctime>
#include <exception>
#include <string>

#include "engine/core/log_file.h"
#include "engine/core/random.h"
#include "engine/core/step_guard.h"
#include "engine/platform/dialogs/win_dialogs.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/font.h"
#include "game/app/startup_abort.h"

namespace KX {

namespace {

constexpr const char* kErrorLog = "Error.txt";
// The order must follow Game::Section, since Create names section i with entry i. A new enumerator
// without a text here would leave a null pointer at the end.
constexpr const char* kSectionNames[Game::kSectionCount] = {
    "Sp, Handlers",  "World::Physics", "MissionGoals", "ClrScr, Matrices",
    "World::Render", "Overlay",        "Present",      "Windows",
    "Cursor",        "BeginScene",     "TestCoop"};
// LoadCursors fills its four pointers in this order, and MapCursor numbers its classes the same
// way; change all three together.
constexpr const char* kCursorFiles[4] = {
    "Textures\\cursor_move.bmp", "Textures\\cursor_impassable.bmp", "Textures\\cursor_select.bmp",
    "Textures\\cursor_attack.bmp"};

// The loading bar under the step text: a dark frame and the share done.
void DrawLoadingBar(IDirect3DDevice8* device, float fraction) {
    constexpr float kLeft = -0.5f, kRight = 0.5f, kBottom = -0.26f, kTop = -0.2f;
    I3D::MeshBuffer<I3D::ColouredVertex> bar(12);
    auto quad = [&](float x1, float y1, float x2, float y2, D3DCOLOR colour) {
        // Both triangles run counter-clockwise and share the diagonal from lower left to upper
        // right. SetRenderStates culls clockwise faces, so a reversed triangle would vanish.
        const float corners[6][2] = {{x1, y2}, {x1, y1}, {x2, y2}, {x2, y2}, {x1, y1}, {x2, y1}};
        for (const auto& c : corners) {
            I3D::ColouredVertex v;
            v.x = c[0];
            v.y = c[1];
            v.z = 0.5f;
            v.colour = colour;
            bar.vertices.Append(v);
        }
    };
    quad(kLeft, kBottom, kRight, kTop, 0xFF303030);
    constexpr float kInset = 0.01f;
    // The inset leaves 0.98 of the frame's width to fill: a fraction of 0.5 ends at -0.49 + 0.49 =
    // 0, and 1 ends at 0.49.
    const float fillRight = kLeft + kInset + (kRight - kLeft - 2 * kInset) * fraction;
    // Appended after the frame and at the same depth, so the fill is drawn over it. At 0 it would
    // have no width and is left out.
    if (fraction > 0) quad(kLeft + kInset, kBottom + kInset, fillRight, kTop - kInset, 0xFF40B0FF);
    bar.UploadVertices(device);
    const I3D::Matrix4 identity = I3D::Matrix4::Identity();
    device->SetTransform(D3DTS_WORLD, &identity);  // the text left its last glyph's
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, nullptr);
    bar.DrawWithoutIndices(device, I3D::kColouredVertexFormat);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

}  // namespace

// The members are declared in the order context_, scene_, world_: the scene refers to the context
// and the world takes the scene's pointer, so this order must stay. With WorldDrawing::None the
// world gets a null scene.
Game::Game(WorldDrawing drawing)
    : scene_(drawing == WorldDrawing::QuadTree ? std::make_unique<IGAME::QuadTreeScene>(context_)
                                               : nullptr),
      world_(scene_.get()) {}

Game::~Game() {
    // Windows counts the ShowCursor calls; this one balances the FALSE in Create.
    ShowCursor(TRUE);
    events_.SetCount(0);
    // From here on OnEvent ignores window events, so none is queued while the members are being
    // destroyed.
    initialized_ = false;
    music_.Stop();
    // The cached textures and the font belong to the window's device, which
    // goes with the members.
    I3D::TextureManager::ReleaseAll();
    I3D::ReleaseFont();
}

// ------------------------------------------------------------ start-up

void Game::Create(int32_t showCommand) {
    // Failures before the window exists are reported as step 0; CreateSteps counts from 1.
    try {
        PlayMusic(kTitleMusic);
        I3D::SeedRandom(uint32_t(std::time(nullptr)));
        ShowCursor(FALSE);
        IEX::TruncateLog(kErrorLog);
        pendingToggleFullscreen_ = false;
        pendingReinit_ = false;
    } catch (...) {
        throw IEX::TextException("Game::Create#initializing(0)");
    }
    // Kept outside Stepped, so that a StartupAbort leaves Create just as it was thrown.
    CreateWindow(showCommand);
    IEX::Stepped("Game::Create#initializing(%d)",
                 [&](int& step) { CreateSteps(showCommand, step); });
}

// An exception object from the window is reported on the spot: its own
// text, not a step text.
void Game::CreateWindow(int32_t showCommand) {
    try {
        window_.Create(showCommand, "Korvex", 800, 600);
    } catch (const std::exception& e) {
        IEX::AppendLogLine(kErrorLog, e.what());
        MessageBoxA(nullptr, e.what(), "Error during D3D Window initialisation", MB_OK);
        throw StartupAbort{};
    }
    // Everything after this draws: without a device the start cannot go on.
    if (!window_.GetDevice()) throw IEX::TextException("DWCreateDirect3D: Can't create device");
}

// step is set before the work it stands for, so that a failure is reported under the number of the
// stage it happened in.
void Game::CreateSteps(int32_t, int& step) {
    step = 1;
    // Game is a listener for two event types, and the cast picks the base meant. Window events
    // arriving before SetRenderStates sets initialized_ are dropped by OnEvent.
    window_.AddListener(static_cast<IEV::EventListener<I3D::D3DWEvent>*>(this));
    step = 2;
    // The steps below draw and load through context_, so the device has to be in it first.
    context_.device = window_.GetDevice();
    context_.clock = &clock_;
    step = 3;
    SetRenderStates();
    world_.AddListener(static_cast<IEV::EventListener<const char*>*>(this));
    step = 4;
    // The 2 matches the ShowProgress calls made here before End, one for the mouse and one for the
    // missions; a further loading stage needs a higher count.
    loading_.Begin(2);
    ShowProgress("Mouse");
    step = 5;
    mouse_.Create(context_, window_.GetHWND(), I3D::Input::DeviceFailure::Ignore);
    news_.Create(context_);
    step = 6;
    ShowProgress("Mission Library");
    missions_.Create("Missions");
    step = 8;
    // CurrentMission indexes the mission list with this value without a check.
    missions_.current = missions_.GetMissionNum(missions_.firstMissionPA.c_str());
    loading_.End();
    step = 9;
    OpenMenu("MainMenu.ini", false);
    SetState(kMainMenu);
    sounds_.Create(window_.GetHWND());
    profiler_.Create(context_);
    // Has to follow profiler_.Create, which empties the section list.
    for (int32_t i = 0; i < kSectionCount; ++i) profiler_.Name(i, kSectionNames[i]);
    // These three get no names here: their sections are made from the SectionProfile handed to
    // Render.
    for (I3D::Profiler* overlay : {&quadTreeOverlay_, &worldRenderOverlay_, &worldPhysicsOverlay_})
        overlay->Create(context_);
    AttachProfilerOverlays();
    step = 10;
    I3D::ButtonCreateInfo button;
    button.context = &context_;
    button.columns = 8;
    button.rows = 8;
    button.frame = 0;
    button.x = 0.94f;
    button.y = 0.94f;
    button.width = 0.05f;
    button.height = 0.05f;
    fullscreenButton_.Create(button);
}

// ------------------------------------------------------------ device set-up

void Game::Init3D(bool reinit) {
    IEX::Stepped("Unknown Exception in Game::Init3D#%d", [&](int& step) {
        step = 2;
        context_.device = window_.GetDevice();
        // Without a device there is nothing to rebuild, even when reinit is asked for; the states
        // below are still gone through.
        const bool rebuild = context_.device && reinit;
        if (rebuild) {
            step = 3;
            // The cache is emptied before anything is fetched again, so that no texture of the
            // time before the reset is handed out. The font follows at once because ShowProgress
            // draws text with it.
            I3D::TextureManager::ReleaseAll();
            I3D::ReloadFont(context_);
            ShowProgress("reinitializing Direct3D");
            step = 4;
        }
        ShowProgress("reinitializing Direct3D (Game)");
        SetRenderStates();
        // Comes after SetRenderStates, and goes on with the same step counter, from 5 to 7.
        if (rebuild) ReinitDevice(step);
    });
}

// The owners of textures and buffers fetch them anew here, because their old pointers date from
// before the cache was emptied. A new member that holds device resources needs its call here as
// well.
void Game::ReinitDevice(int& step) {
    ShowProgress("reinitializing Direct3D (Mouse)");
    mouse_.Init3D(context_);
    ShowProgress("reinitializing Direct3D (Menu)");
    menus_.ReloadTextures(context_, true);
    // ReloadTextures rather than Create, which would drop the sections and their averages and
    // switch the overlay off.
    for (I3D::Profiler* overlay :
         {&profiler_, &quadTreeOverlay_, &worldRenderOverlay_, &worldPhysicsOverlay_})
        overlay->ReloadTextures(context_);
    step = 5;
    fullscreenButton_.ReloadTextures(context_);
    step = 6;
    news_.Init3D(context_, true);
    step = 7;
    ShowProgress("reinitializing Direct3D (World)");
    world_.Init3D(true);
    ShowProgress("reinitializing Direct3D (done)");
}

void Game::SetRenderStates() {
    IDirect3DDevice8* device = context_.device;
    if (device) {
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        for (DWORD stage = 0; stage < 2; ++stage) {
            device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        }
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        // A reset puts the device back to solid filling, so only wireframe has to be set again.
        if (wireframe_) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        D3DMATERIAL8 material{};
        // White diffuse and ambient let the colour of the lights through unchanged.
        material.Diffuse = {1, 1, 1, 1};
        material.Ambient = {1, 1, 1, 1};
        material.Specular = {1, 1, 1, 1};
        material.Emissive = {0, 0, 0, 0};
        material.Power = 0;
        device->SetMaterial(&material);
    }
    // This and the lines below also run without a device, so initialized_ becomes true in that
    // case too.
    world_.SetupLights(device);
    initialized_ = true;
    // Repeated on each call, since Init3D may just have released the cursor textures.
    LoadCursors();
}

void Game::LoadCursors() {
    IDirect3DTexture8** cursors[4] = {&cursorMove_, &cursorImpassable_, &cursorSelect_,
                                      &cursorAttack_};
    for (int i = 0; i < 4; ++i)
        *cursors[i] = I3D::TextureManager::GetTexture(context_, kCursorFiles[i], nullptr,
                                                      I3D::AlphaColorKeyZero);
}

// LoadCursors replaces these pointers after a device reset, so ask for the cursor again rather
// than keep one. A class outside 0 to 3 gives null.
IDirect3DTexture8* Game::MapCursor(int32_t cursorClass) const {
    switch (cursorClass) {
        case 0:
            return cursorMove_;
        case 1:
            return cursorImpassable_;
        case 2:
            return cursorSelect_;
        case 3:
            return cursorAttack_;
        default:
            return nullptr;
    }
}

// Each profiler of the world and of its quad tree shows through an overlay
// of the game; a new world starts with fresh profiles, so this follows
// every world creation.
void Game::AttachProfilerOverlays() {
    // There is no scene under WorldDrawing::None; the two profiles of the world exist either way.
    if (scene_) scene_->Tree().Profile().display = &quadTreeOverlay_;
    world_.RenderProfile().display = &worldRenderOverlay_;
    world_.PhysicsProfile().display = &worldPhysicsOverlay_;
}

// ------------------------------------------------------------ loading screen

void Game::ShowProgress(const char* text) {
    // Counted before the device test, so the load's progress advances even when nothing can be
    // drawn.
    loading_.Step();
    IDirect3DDevice8* device = context_.device;
    if (!device) return;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    const I3D::Matrix4 identity = I3D::Matrix4::Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    // ShowProgress opens, closes and presents a scene of its own, so it must not be called between
    // another BeginScene and EndScene.
    device->BeginScene();
    const std::string loading = "loading...";
    // The start moves left by half of 0.05 per character to centre the text: the 10 characters of
    // "loading..." start at -0.25.
    I3D::DrawText(context_, loading.c_str(), -0.025f * float(loading.size()), 0, 0.05f, 0.05f,
                  0.5f);
    I3D::DrawText(context_, text, -0.025f * float(std::strlen(text)), -0.1f, 0.05f, 0.05f, 0.5f);
    if (loading_.Active()) DrawLoadingBar(device, loading_.Fraction());
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

void Game::OnEvent(const char* text) {
    ShowProgress(text);
}

// ------------------------------------------------------------ state and events

void Game::SetState(int32_t state) {
    // Opens the menu even when the state is already kMainMenu.
    if (state == kMainMenu) OpenMenu("MainMenu.ini", false);
    // The story belongs to a mission: on the main menu and the credits an
    // unseen item would still take clicks and Escape.
    if ((state == kMainMenu || state == kCredits) && storyItem_) SetStoryItem("");
    // Set last: until here State() still gives the old state to whatever the menu or the story
    // calls.
    state_ = state;
}

void Game::OnEvent(I3D::D3DWEvent event) {
    if (!initialized_) return;
    IEX::Guarded("Game::OnEvent", [&] {
        // A flag and not a queue entry: several resets before the next frame lead to a single
        // rebuild. Other events keep their order in events_.
        if (event.type == I3D::D3DWEvent::DeviceReset)
            pendingReinit_ = true;
        else
            events_.Append(event);
    });
}

void Game::PlayMusic(const char* file) {
    // Stops what sounds and clears the list together, so that Music() names only pieces started
    // since; AddMusic alone leaves both running on.
    music_.Stop();
    musicPlaying_.clear();
    AddMusic(file);
}

void Game::AddMusic(const char* file) {
    musicPlaying_.push_back(file);
    music_.Play(file);
}

}  // namespace KX
