// What the interface costs a frame on the headless device: the main menu,
// a 40-line text of 40 characters a line (a screen of credits), and both
// together. The device's own bookkeeping is included; it must stay far
// below a frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/font.h"
#include "engine/ui/menu.h"

namespace {

class Screen {
  public:
    // Changes to the run folder first, because MainMenu.ini is given by a relative name. The
    // context must hold the device before the menu is loaded through it.
    Screen() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(KORVEX_RUN_DIR);
        I3D::UseHeadlessPlatform();
        WNDCLASSA c;
        c.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) {
            return DefWindowProcA(w, m, wp, lp);
        };
        c.lpszClassName = "UiBench";
        RegisterClassA(&c);
        window_ = CreateWindowExA(0, "UiBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                                  nullptr, nullptr, nullptr, nullptr);
        d3d_ = I3D::CreateHeadlessDirect3D();
        D3DPRESENT_PARAMETERS params;
        params.Windowed = TRUE;
        params.hDeviceWindow = window_;
        params.BackBufferWidth = 800;
        params.BackBufferHeight = 600;
        d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device_);
        context.device = device_;
        menu = std::make_unique<I3D::Menu>();
        I3D::MenuLoadInfo info;
        info.context = &context;
        info.file = "MainMenu.ini";
        menu->Load(info);
        for (int line = 0; line < 40; ++line) {
            text += "Line " + std::to_string(line) + " of the credits, forty chars.";
            text.resize(size_t(line + 1) * 41 - 1, '.');
            text += '\n';
        }
    }
    ~Screen() {
        // As a member the menu would otherwise be destroyed only after this body, when the device
        // is already released. Menu, font and textures go first, then the device and d3d, then the
        // window and its class.
        menu.reset();
        I3D::ReleaseFont();
        I3D::TextureManager::ReleaseAll();
        device_->Release();
        d3d_->Release();
        DestroyWindow(window_);
        UnregisterClassA("UiBench", nullptr);
        std::filesystem::current_path(previous_);
    }
    void DrawMenu() { menu->Render(context); }
    void DrawCredits() { I3D::DrawText(context, text.c_str(), -0.9f, 0.95f, 0.04f, 0.03f, 0.5f); }
    // The headless device keeps a log of every draw; a frame starts it afresh.
    void EndFrame() { I3D::HeadlessRecordOf(device_)->ClearLog(); }

    // Menu loading receives the address of this member, so a Screen should stay where it was
    // built.
    I3D::RenderContext context;
    std::unique_ptr<I3D::Menu> menu;
    std::string text;

  private:
    std::filesystem::path previous_;
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
};

// Setup and loading happen once outside the loop. EndFrame is inside it, so clearing the draw log
// counts towards the frame; without it the log would grow with every iteration.
void BM_MainMenu(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.DrawMenu();
        screen.EndFrame();
    }
}
BENCHMARK(BM_MainMenu)->Unit(benchmark::kMicrosecond);

void BM_FortyLineText(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.DrawCredits();
        screen.EndFrame();
    }
    // The whole length of the text, 40 * 41 = 1640, which includes the 40 newlines.
    state.counters["glyphs"] = double(screen.text.size());
}
BENCHMARK(BM_FortyLineText)->Unit(benchmark::kMicrosecond);

// Draws both within one log period, so the result can be compared with the sum of the two separate
// benchmarks.
void BM_MenuAndText(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.DrawMenu();
        screen.DrawCredits();
        screen.EndFrame();
    }
}
BENCHMARK(BM_MenuAndText)->Unit(benchmark::kMicrosecond);

}  // namespace
