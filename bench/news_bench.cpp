// One frame of the news intermission on the headless device with the
// shipped content (the CPU work of every news frame: states, transforms,
// the Earth's models and every glyph of the texts). Target: at most 0.5 ms
// a frame for the busiest scenes.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/game_timer.h"
#include "engine/resources/model_cache.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/font.h"
#include "game/missions/news_intermission.h"

namespace {

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

constexpr const char* kTicker =
    "GNN: convoy leaves Orsane at dawn - ridge road reported closed - weather clear over the "
    "valley";

// The game's window size, a story page of its longest kind.
class NewsDesk {
  public:
    NewsDesk() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(KORVEX_RUN_DIR);
        I3D::UseHeadlessPlatform();
        WNDCLASSA c;
        c.lpfnWndProc = Procedure;
        c.lpszClassName = "NewsBench";
        RegisterClassA(&c);
        window_ = CreateWindowExA(0, "NewsBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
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
        context.clock = &clock;
        clock.dt = 1.0f / 60;
        news.Create(context);
    }
    ~NewsDesk() {
        I3D::ReleaseFont();
        I3D::TextureManager::ReleaseAll();
        I3D::ModelCache::Clear();
        device_->Release();
        d3d_->Release();
        DestroyWindow(window_);
        std::filesystem::current_path(previous_);
    }

    I3D::GameTimer clock;
    I3D::RenderContext context;
    IGAME::NewsIntermission news;

  private:
    std::filesystem::path previous_;
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
};

// Argument: the bumper; every frame has a ticker and a topic.
void BM_NewsFrame(benchmark::State& state) {
    NewsDesk desk;
    desk.news.SetBumper(int(state.range(0)));
    desk.news.SetTickerStyle(int(state.range(1)));
    desk.news.SetNewsTicker(kTicker);
    desk.news.SetTopic("Valley of Orsane");
    desk.news.SetText(
        "The road through the Orsane valley is the only way\nto the north-east depot. A supply "
        "convoy leaves at dawn.\n\nEnemy armour holds the ridge above the road and a bunker\n"
        "watches the crossing. Clear the way and bring the\nconvoy through.");
    desk.news.SetTimeDelta(30);
    for (auto _ : state) {
        desk.clock.now += desk.clock.dt;
        desk.news.Render(desk.context);
    }
}
BENCHMARK(BM_NewsFrame)
    ->ArgNames({"bumper", "style"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({3, 1})
    ->Args({5, 0})
    ->Args({6, 1})
    ->Args({7, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
