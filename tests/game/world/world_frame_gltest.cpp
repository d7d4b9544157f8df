// The mission view on the OpenGL device, played with real pointer events
// from the X server: the mouse object turns them into a drag rectangle, a
// rectangle selection with its markers and health bars, and a click on the
// minimap that moves the camera. Each step's frame is saved under the
// build folder for a look and checked for what must be on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/d3d/frame_capture.h"
#include "engine/platform/window/win_window.h"
#include "engine/ui/mouse.h"
#include "game/world/support/drawn_world.h"
#include "game/world/support/mission_view.h"
#include "game/world/support/world_fixture.h"

namespace {

using korvex_test::kBuildingType;
using korvex_test::kTankType;

constexpr int kWidth = 800, kHeight = 600;

std::string ShotPath(const char* name) {
    std::filesystem::path dir = std::filesystem::path(KORVEX_RUN_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

void Pump(int milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message != WM_QUIT) DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Pointer actions on the test window (the fixture names it "world"), in
// client pixels.
int X(const std::string& actions) {
    std::string command =
        "xdotool search --name '^world$' windowfocus --sync %@ " + actions + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

std::string MoveTo(int x, int y) {
    return "mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + " ";
}

struct Pixel {
    int r, g, b;
};

class WorldFrame : public testing::Test {
  protected:
    void SetUp() override {
        if (!w.Ok()) GTEST_SKIP() << "no display";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
        // The content pack's cursor, rectangle and marker pictures.
        for (const char* name : {"Mouse.bmp", "Drag.bmp", "SelectBox.bmp"})
            std::filesystem::copy_file(std::string(KORVEX_RUN_DIR) + "/Textures/" + name,
                                       w.folder / (std::string("Textures/") + name),
                                       std::filesystem::copy_options::overwrite_existing);
        ShowWindow(w.window, SW_SHOWNORMAL);
        Pump(300);
        w.CreateMission();
        for (int i = 0; i < 4; ++i)
            own.push_back(w.SpawnUnit(kTankType, 2, 272.0f + 9 * i, -262.0f + 3 * (i % 2), "own"));
        own[0]->create.highlight = true;
        for (int i = 0; i < 3; ++i)
            enemies.push_back(w.SpawnUnit(kTankType, 3, 285.0f + 12 * i, -130, "enemy"));
        w.SpawnUnit(kBuildingType, 0, 250, -215, "farm");
        own[1]->Damage(enemies[0], 60);  // a shorter, yellow-red health bar
        korvex_test::LookFrom(*w.world, w.context, {290, 60, -330}, {0.5f, 0, 0});
        mouse.Create(w.context, w.window);

        IDirect3DDevice8* d = w.device;
        d->SetRenderState(D3DRS_LIGHTING, TRUE);
        d->SetRenderState(D3DRS_ZENABLE, TRUE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        for (DWORD stage : {0u, 1u}) {
            d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            d->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        }
        D3DMATERIAL8 material;
        material.Diffuse = material.Ambient = material.Specular = {1, 1, 1, 1};
        d->SetMaterial(&material);
        w.world->SetupLights(d);
    }
    // One game frame: the world's view and the cursor, then the mouse
    // events of the frame served as the game serves them.
    void Frame(const char* shot = nullptr) {
        Pump(50);
        IDirect3DDevice8* d = w.device;
        const I3D::Matrix4 identity = I3D::Matrix4::Identity();
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF6090C0u, 1, 0);
        d->BeginScene();
        d->SetTransform(D3DTS_VIEW, &identity);
        d->SetTransform(D3DTS_PROJECTION, &w.context.projection);
        // Game time goes on (the minimap's pulse) while nothing moves, so
        // that the rectangle drawn is the rectangle the units stand in.
        w.frame.dt = 0;
        w.frame.now += 0.1f;
        w.world->Physics(w.frame);
        w.world->Render(w.context);
        mouse.Update(w.context);
        d->EndScene();
        ASSERT_TRUE(I3D::ReadBackBuffer(d, &pixels, &width, &height));
        if (shot) I3D::SaveBackBufferPng(d, ShotPath(shot));
        d->Present(nullptr, nullptr, nullptr, nullptr);
        I3D::MouseEvent e;
        while (mouse.GetEvent(e)) {
            const I3D::Vector2 p{e.x, e.y}, start{e.startX, e.startY};
            switch (e.type) {
                case I3D::MouseClick:
                    w.world->Click(p);
                    break;
                case I3D::MousePress:
                    w.world->MouseDown(p);
                    break;
                case I3D::MouseDragEnd:
                    w.world->MouseUp(start, p);
                    break;
                case I3D::MouseRightClick:
                    w.world->ClearSelection();
                    break;
                case I3D::MouseDragMove:
                    w.world->Drag(start, p);
                    break;
            }
        }
    }
    Pixel At(int x, int y) const {
        uint32_t p = pixels[size_t(y) * width + size_t(x)];
        return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    }
    // Client pixel of a normalised screen point.
    static int Px(float x) { return int((x + 1) * 0.5f * kWidth); }
    static int Py(float y) { return int((1 - y) * 0.5f * kHeight); }

    korvex_test::DrawnWorld w{I3D::PlatformBackend::Gl, kWidth, kHeight};
    I3D::Mouse mouse;
    std::vector<IGAME::Tank*> own, enemies;
    std::vector<uint32_t> pixels;
    UINT width = 0, height = 0;
};

TEST_F(WorldFrame, DragSelectMarkAndMoveTheCameraByTheMinimap) {
    // The own tanks on the screen, and a rectangle around them.
    float minX = 2, maxX = -2, minY = 2, maxY = -2;
    for (IGAME::Tank* u : own) {
        I3D::Vector2 s = korvex_test::ScreenOf(*w.world, u);
        minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
    }
    const int x0 = Px(minX) - 30, y0 = Py(maxY) - 30, x1 = Px(maxX) + 30, y1 = Py(minY) + 30;
    Frame();
    const Pixel edge = At(x0 + 2, (y0 + y1) / 2);

    // Each step in frames of its own: the mouse stamps a frame's events
    // with that frame's position.
    ASSERT_EQ(X(MoveTo(x0, y0) + "mousedown 1"), 0);
    Frame();
    Frame();
    ASSERT_EQ(X(MoveTo((x0 + x1) / 2, (y0 + y1) / 2)), 0);
    Frame();
    Frame();
    ASSERT_EQ(X(MoveTo(x1, y1)), 0);
    Frame();
    Frame();
    Frame("korvex_world_drag.png");
    EXPECT_EQ(w.world->GetDragMode(), IGAME::World::DragSelection);
    EXPECT_NEAR(mouse.X(), 2.0f * x1 / kWidth - 1, 0.01f) << "the cursor follows the pointer";
    const Pixel framed = At(x0 + 2, (y0 + y1) / 2);
    EXPECT_GT(framed.r + framed.g + framed.b, edge.r + edge.g + edge.b + 60)
        << "the rectangle's frame is added onto the view";

    ASSERT_EQ(X("mouseup 1"), 0);
    for (int i = 0; i < 3; ++i) Frame();
    Frame("korvex_world_selection.png");
    ASSERT_EQ(w.world->Selection().Count(), 4) << "the own tanks, not the enemies or the farm";
    EXPECT_EQ(w.world->GetDragMode(), IGAME::World::DragNone);

    // The minimap: blue own units, red enemies, a white camera arrow.
    int blue = 0, red = 0, white = 0;
    for (int y = Py(0.9f); y < Py(0.4f); ++y) {
        for (int x = Px(0.56666666f); x < Px(0.9f); ++x) {
            Pixel p = At(x, y);
            blue += p.b > 150 && p.r < 90 && p.g < 90;
            red += p.r > 150 && p.g < 90 && p.b < 90;
            white += p.r > 200 && p.g > 200 && p.b > 200;
        }
    }
    EXPECT_GT(blue, 0);
    EXPECT_GT(red, 0);
    EXPECT_GT(white, 3);

    // A click on the minimap's centre takes the camera to the middle of the map.
    const I3D::Vector3 before = w.world->Camera().Position();
    ASSERT_EQ(X(MoveTo(Px(0.7333f), Py(0.65f)) + "click 1"), 0);
    for (int i = 0; i < 3; ++i) Frame();
    Frame("korvex_world_minimap_click.png");
    const I3D::Vector3 after = w.world->Camera().Position();
    EXPECT_LT(std::abs(after.x), 40);
    EXPECT_LT(std::abs(after.z), 40);
    EXPECT_GT(std::abs(before.x - after.x) + std::abs(before.z - after.z), 200);
    EXPECT_EQ(w.world->Selection().Count(), 4) << "a minimap click keeps the selection";
}

}  // namespace
