/*
 * Shows one looping particle effect in a window and lets mouse, keyboard and a menu change its
 * view and texture. Create must succeed before MainLoop runs, as it makes the window, the device
 * and the effect. OnEvent only queues window messages; MainLoop serves the queue, applies the
 * wheel, advances the clock and draws, so input shows in the same frame. Yaw, pitch, distance and
 * flags_ hold the view between frames, and SetTransforms builds the matrices from them anew. Run
 * and RunMessageLoop drive it all and turn anything thrown into a report and an exit code.
 */
#include "tools/viewer/flarebox.h"

#include <cmath>
#include <exception>

#include "engine/core/crash_report.h"
#include "engine/core/log_file.h"
#include "engine/core/step_guard.h"
#include "engine/platform/dialogs/open_file_dialog.h"
#include "engine/platform/dialogs/win_dialogs.h"
#include "engine/platform/dialogs/win_menu.h"
#include "engine/platform/processor_clock.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/texture_manager.h"

namespace Flarebox {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyW = 87;
constexpr uint32_t kKeyF8 = 119;

// Rotation about x with rows (1 0 0), (0 c -s), (0 s c).
I3D::Matrix4 TurnAboutX(float a) {
    return I3D::Matrix4::RotationX(a).Transposed();
}
// Rotation about y with rows (c 0 s), (0 1 0), (-s 0 c).
I3D::Matrix4 TurnAboutY(float a) {
    return I3D::Matrix4::RotationY(a).Transposed();
}

}  // namespace

Flarebox::Flarebox(std::unique_ptr<ViewerCursor> cursor) : cursor_(std::move(cursor)) {}

// The window goes first: it sends its last messages to the viewer while
// it is destroyed.
Flarebox::~Flarebox() {
    window_.Destroy();
    // effect_ is a member and outlives this body, so its pointer is cleared before the texture's
    // reference is given up.
    effect_.textureOverride = nullptr;
    if (override_) override_->Release();
}

bool Flarebox::Create(HINSTANCE instance, int showCommand) {
    IEX::TruncateLog(kErrorLog);
    instance_ = instance;
    textureName_ = "Textures\\smoke.bmp";
    (void)showCommand;  // the window always opens as a window
    if (!CreateWindowAndMenu(SW_SHOWNORMAL)) return false;
    // The viewer listens only from here on, so events sent while the window was being made do not
    // reach it; Init3D is therefore called directly below.
    window_.AddListener(this);
    context_.device = window_.GetDevice();
    // The context keeps a pointer into clock_, so each clock update is visible through it without
    // copying.
    context_.clock = &clock_.Timer();
    // The viewer shows bitmaps as they are: no alpha image is looked for.
    I3D::TextureManager::DeriveAlphaNames(false);
    library_.Load();
    renderer_.Create(&context_, &library_, nullptr);
    CreateEffect();
    renderer_.AddEffect(&effect_);
    cursor_->Create(context_, window_.GetHWND());
    // Half a turn and a full turn are what Turn gives for a pointer at the centre of the client
    // area, so a drag begun there does not jump.
    yaw_ = kPi;
    pitch_ = kTwoPi;
    distance_ = 60.0f;
    clearColour_ = 0;
    Init3D();
    return true;
}

bool Flarebox::CreateWindowAndMenu(int showCommand) {
    try {
        window_.Create(showCommand, "Model Editor", 400, 400);
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, kLoadCommand, "Load...");
        AppendMenuA(bar, MF_POPUP, UINT_PTR(file), "File");
        // The window now owns the bar, and the bar owns the File menu; both are destroyed with the
        // window.
        SetMenu(window_.GetHWND(), bar);
    } catch (const std::exception& e) {
        IEX::AppendLogLine(kErrorLog, e.what());
        MessageBoxA(nullptr, e.what(), "Error during D3D Window initialisation",
                    MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

// Fills effect_ in place, at start-up and again for each chosen bitmap. Both callers hand it to
// the renderer right afterwards.
void Flarebox::CreateEffect() {
    I3D::ParticleEffectCreateInfo info;
    info.position = {0, 0, 0};
    info.spaceManager = &space_;
    info.renderer = &renderer_;
    info.startTime = 0;
    info.delay = 0;
    info.type = kEffectType;
    info.owner = &effectOwner_;
    info.library = &library_;
    effect_.Create(info);
}

void Flarebox::CIEffectOwner::EffectFinished(I3D::ParticleEffect* effect) {
    // The restart time comes from the viewer's own clock, the same time that DrawFrame passes to
    // the effect's Update.
    effect->Restart(viewer_.clock_.Timer().now);
}

// A device reset puts the render states back to their defaults, so they are set again at once;
// other events wait for ServeEvents.
void Flarebox::OnEvent(I3D::D3DWEvent event) {
    if (event.type == I3D::D3DWEvent::DeviceReset)
        Init3D();
    else
        events_.Append(event);
}

void Flarebox::Init3D() {
    IDirect3DDevice8* d = window_.GetDevice();
    if (!d) return;
    context_.device = d;
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    d->SetRenderState(D3DRS_AMBIENT, 0x80808080u);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_ALPHAREF, 96);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // These four states come from flags_, so a wireframe toggle survives a reset. With flags_ at 0
    // there is no alpha test or blending, clockwise faces are culled and the fill is solid.
    d->SetRenderState(D3DRS_ALPHATESTENABLE, (flags_ & AlphaTest) ? TRUE : FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, (flags_ & AlphaBlending) ? TRUE : FALSE);
    d->SetRenderState(D3DRS_CULLMODE, (flags_ & NoCulling) ? D3DCULL_NONE : D3DCULL_CW);
    d->SetRenderState(D3DRS_FILLMODE, (flags_ & Wireframe) ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    D3DMATERIAL8 material;
    material.Diffuse = material.Ambient = material.Specular = {1, 1, 1, 1};
    d->SetMaterial(&material);
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = light.Specular = {1, 1, 1, 0};
    light.Direction = {-1, -1.5f, -1};
    d->SetLight(1, &light);
    d->LightEnable(1, TRUE);
}

void Flarebox::MainLoop() {
    // DrawFrame counts on in the same step variable, so the number in a failure names the phase:
    // an exception from the effect's Update gives "Flarebox::MainLoop#4".
    IEX::Stepped("Flarebox::MainLoop#%d", [&](int& step) {
        step = 1;
        ServeEvents();
        ZoomByWheel();
        clock_.Update(double(I3D::ProcessorClockMs()) * 0.001);
        DrawFrame(step);
    });
}

void Flarebox::DrawFrame(int& step) {
    IDirect3DDevice8* d = window_.GetDevice();
    step = 2;
    // Without a scene the whole frame is dropped, the effect and cursor updates included, though
    // the clock has already advanced.
    if (!d || FAILED(d->BeginScene())) return;
    step = 3;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColour_, 1.0f, 0);
    SetTransforms();
    step = 4;
    const I3D::GameTimer& timer = clock_.Timer();
    effect_.Update(timer.now, timer.dt);
    step = 5;
    renderer_.Render(context_);
    step = 6;
    // Drawn after the effects so that it lies on top. The position read here is the one
    // ZoomByWheel tests in the next frame.
    cursor_->Update(context_);
    step = 7;
    d->EndScene();
    if (frameObserver_) frameObserver_(d);
    if (d->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
        window_.ResetDirect3D();
}

// The projection keeps w = z + 1 for a square at the origin seen from
// `distance` away; the turn goes into the world transform.
void Flarebox::SetTransforms() {
    IDirect3DDevice8* d = context_.device;
    const I3D::Matrix4 identity = I3D::Matrix4::Identity();
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &identity);
    I3D::Matrix4 depthToW = identity;
    depthToW.m[2][3] = 1;
    const I3D::Matrix4 scale = I3D::Matrix4::Diagonal(4.5454545f, 6.060606f, 1.6666666f, 1);
    // MultiplyTransform puts the new matrix in front of the current one, so a vertex is scaled
    // first and w is then the scaled depth plus 1. At distance 60 the depth becomes 100 and w 101,
    // giving 100 / 101; the quotient stays below 1 however far the square moves away.
    d->MultiplyTransform(D3DTS_PROJECTION, &depthToW);
    d->MultiplyTransform(D3DTS_PROJECTION, &scale);
    const I3D::Matrix4 back = I3D::Matrix4::Translation(0, 0, distance_);
    d->MultiplyTransform(D3DTS_VIEW, &back);
    const I3D::Matrix4 pitch = TurnAboutX(pitch_), yaw = TurnAboutY(yaw_);
    d->SetTransform(D3DTS_WORLD, &pitch);
    // By the same order the yaw is applied to a vertex before the pitch.
    d->MultiplyTransform(D3DTS_WORLD, &yaw);
    // The context gets the view and projection as the device holds them, without the turn, which
    // is in the world transform alone.
    d->GetTransform(D3DTS_VIEW, &context_.view);
    d->GetTransform(D3DTS_PROJECTION, &context_.projection);
    context_.viewProjection = context_.view * context_.projection;
}

void Flarebox::ServeEvents() {
    // The file dialog runs its own message loop, so OnEvent can append while an event is being
    // served. The count is therefore read again on each pass and the event is copied, since
    // appending may move the array.
    for (int32_t i = 0; i < events_.Count(); ++i) {
        const I3D::D3DWEvent event = events_.Data()[i];
        if (event.type != I3D::D3DWEvent::WindowMessage) continue;
        if (event.msg == WM_KEYDOWN) {
            ServeKey(event.wParam & 0xFF);
        } else if (event.msg == WM_COMMAND && (event.wParam & 0xFFFF) == kLoadCommand) {
            LoadChosenBitmap();
        } else if (event.msg == WM_MOUSEMOVE && (event.wParam & MK_LBUTTON)) {
            Turn(event.lParam);
        }
    }
    events_.SetCount(0);
}

void Flarebox::ServeKey(uint32_t key) {
    if (key == kKeyEscape) {
        // Only posts WM_QUIT: the current frame is still finished, and RunMessageLoop then returns
        // 0.
        PostQuitMessage(0);
    } else if (key == kKeyW || key == kKeyF8) {
        flags_ ^= Wireframe;
        // With no device the toggle is still kept in flags_, and Init3D applies it later.
        if (IDirect3DDevice8* d = window_.GetDevice())
            d->SetRenderState(D3DRS_FILLMODE,
                              (flags_ & Wireframe) ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    }
}

// A client area of no size (minimised) gives no turn.
void Flarebox::Turn(int32_t lParam) {
    RECT client;
    if (!GetClientRect(window_.GetHWND(), &client)) return;
    float width = float(client.right - client.left), height = float(client.bottom - client.top);
    if (!(width > 0) || !(height > 0)) return;
    // The words are signed, since a pointer left of or above the client area has negative
    // coordinates: 0xFFFF is -1.
    float x = float(int16_t(uint32_t(lParam) & 0xFFFF));
    float y = float(int16_t(uint32_t(lParam) >> 16));
    // The angles follow the pointer's position, not its movement. In a 400 x 400 area, x = 200
    // gives a yaw of pi, and y = 100 gives (0.25 + 0.5) * 2 pi, a pitch of 1.5 pi.
    yaw_ = x * kTwoPi / width;
    pitch_ = (y / height + 0.5f) * kTwoPi;
}

// The chosen file is loaded first, so a bitmap that does not load (which
// ends the viewer) leaves the effect as it was, and the effect never holds
// a released texture.
void Flarebox::LoadChosenBitmap() {
    char name[1024] = "";
    OPENFILENAMEA dialog;
    dialog.hwndOwner = window_.GetHWND();
    // The list of filters must end with two null characters; the literal's own terminator is the
    // second.
    dialog.lpstrFilter = "Model Files (*.bmp)\0*.BMP\0";
    dialog.lpstrFile = name;
    dialog.nMaxFile = sizeof name;
    dialog.lpstrInitialDir = "Textures";
    dialog.lpstrTitle = "Load Model";
    dialog.lpstrDefExt = "kxm";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&dialog)) return;
    textureName_ = name;
    IDirect3DTexture8* loaded =
        I3D::TextureManager::Load(window_.GetDevice(), textureName_.c_str(), nullptr, 0);
    CreateEffect();
    renderer_.AddEffect(&effect_);
    // override_ owns one reference, given up here for the previous bitmap and in the destructor
    // for the last one.
    if (override_) override_->Release();
    // The turn goes back to its start, but the zoom in distance_ is kept.
    yaw_ = kPi;
    pitch_ = kTwoPi;
    override_ = loaded;
    effect_.textureOverride = loaded;
}

// Only while the cursor is over the client area; turns made outside take
// effect when it comes back.
void Flarebox::ZoomByWheel() {
    float x = cursor_->X(), y = cursor_->Y();
    if (!(x >= -1 && x <= 1 && y >= -1 && y <= 1)) return;
    int32_t wheel = cursor_->Wheel();
    // The first reading serves only as the starting point, so a wheel position that is not zero
    // causes no zoom.
    if (!wheelSeen_) {
        wheelSeen_ = true;
        wheelLast_ = wheel;
    }
    // Spreads a wheel step over many frames. A change of 120 gives 12, so the distance shrinks by
    // 2.4 %, from 60 to 58.56; the next frame without movement still has 10.8, and the whole step
    // ends near 47.
    wheelSmooth_ = float(wheel - wheelLast_) * 0.1f + wheelSmooth_ * 0.9f;
    if (std::fabs(wheelSmooth_) > 0.001f) distance_ *= 1.0f - wheelSmooth_ * 0.002f;
    wheelLast_ = wheel;
}

namespace {
void ReportFatal(std::exception_ptr error) {
    std::string message = IEX::DescribeUnhandled(error);
    IEX::AppendLogLine("Error.txt", message.c_str());
    MessageBoxA(nullptr, message.c_str(), "Unhandled Exception", MB_OK | MB_ICONERROR);
}
}  // namespace

int Run(Flarebox& viewer, HINSTANCE instance, int showCommand) {
    try {
        // A false result has already been reported by CreateWindowAndMenu, so only exceptions are
        // reported here.
        if (!viewer.Create(instance, showCommand)) return -1;
    } catch (...) {
        ReportFatal(std::current_exception());
        return -1;
    }
    return RunMessageLoop(viewer);
}

int RunMessageLoop(Flarebox& viewer) {
    try {
        MSG message;
        for (;;) {
            // Frames are drawn only when the queue is empty, so all pending messages are
            // dispatched before the next MainLoop.
            if (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) return 0;
                TranslateMessage(&message);
                DispatchMessage(&message);
            } else {
                viewer.MainLoop();
            }
        }
    } catch (...) {
        ReportFatal(std::current_exception());
    }
    return -1;
}

}  // namespace Flarebox
