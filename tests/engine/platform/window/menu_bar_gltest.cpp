// The menu bar of a real window on a display, driven by real pointer and
// key events: the strip above the client area is no part of the client
// (its size, its coordinates, the frame), a click on a title opens its
// drop-down, and choosing an item sends the item's command.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/frame_capture.h"
#include "engine/platform/dialogs/win_menu.h"
#include "engine/platform/window/win_window.h"

namespace {

constexpr int kClient = 400;
constexpr int kStrip = 20;
constexpr D3DCOLOR kClearColour = 0xFF205080;

std::vector<MSG> g_messages;

LRESULT Record(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    MSG msg;
    msg.hwnd = w;
    msg.message = m;
    msg.wParam = wp;
    msg.lParam = lp;
    g_messages.push_back(msg);
    return DefWindowProcA(w, m, wp, lp);
}

int Count(UINT message) {
    int n = 0;
    for (const MSG& m : g_messages) n += m.message == message;
    return n;
}

std::vector<WPARAM> Commands() {
    std::vector<WPARAM> ids;
    for (const MSG& m : g_messages)
        if (m.message == WM_COMMAND) ids.push_back(m.wParam);
    return ids;
}

class MenuBar : public ::testing::Test {
  protected:
    void SetUp() override {
        I3D::SelectPlatformBackend(I3D::PlatformBackend::Gl);
        WNDCLASSA c;
        c.lpfnWndProc = Record;
        c.lpszClassName = "MenuBarTest";
        RegisterClassA(&c);
        window = CreateWindowExA(0, "MenuBarTest", "KorvexMenuBarTest", WS_OVERLAPPEDWINDOW, 0, 0,
                                 kClient, kClient, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr) << "no display";
        ShowWindow(window, SW_SHOWNORMAL);
        bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, 1024, "Load...");
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(file, MF_STRING, 1031, "Quit");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");
        HMENU view = CreatePopupMenu();
        AppendMenuA(view, MF_STRING, 1040, "Wireframe");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "View");
        ASSERT_TRUE(SetMenu(window, bar));

        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS p;
        p.Windowed = TRUE;
        p.hDeviceWindow = window;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D16;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &p, &device),
                  D3D_OK);
        Run(300, [] { return false; });
        g_messages.clear();
    }
    void TearDown() override {
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
        UnregisterClassA("MenuBarTest", nullptr);
    }

    // Pumps messages and presents frames until done or the time is up.
    template <class Done>
    void Run(int milliseconds, Done done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end && !done()) {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                if (m.message != WM_QUIT) DispatchMessage(&m);
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void Frame() {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // Input on the window; x and y are relative to the whole window, strip
    // included.
    static int X(const std::string& actions) {
        std::string command = "xdotool search --name '^KorvexMenuBarTest$' windowfocus --sync %@ " +
                              actions + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }
    static std::string MoveTo(int x, int y) {
        return "mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y);
    }
    // A picture of the whole screen for a person to look at, where the
    // screen grabber is installed.
    static void Screenshot(const char* name) {
        std::string command = std::string("command -v import >/dev/null && import -window root '") +
                              KORVEX_RUN_DIR + "/" + name + "' 2>/dev/null";
        [[maybe_unused]] int ignored = std::system(command.c_str());
    }

    HWND window = nullptr;
    HMENU bar = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
};

TEST_F(MenuBar, TheStripIsNoPartOfTheClientArea) {
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, kClient);
    EXPECT_EQ(client.bottom, kClient);

    ASSERT_EQ(X(MoveTo(100, kStrip + 50)), 0);
    Run(2000, [] { return Count(WM_MOUSEMOVE) > 0; });
    ASSERT_GT(Count(WM_MOUSEMOVE), 0);
    const MSG* last = nullptr;
    for (const MSG& m : g_messages)
        if (m.message == WM_MOUSEMOVE) last = &m;
    EXPECT_EQ(LOWORD(DWORD(last->lParam)), 100);
    EXPECT_EQ(HIWORD(DWORD(last->lParam)), 50);
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 50);

    // Over the strip the pointer is above the client area and moves there
    // are the frame's.
    g_messages.clear();
    ASSERT_EQ(X(MoveTo(300, 8)), 0);
    Run(500, [] { return false; });
    EXPECT_EQ(Count(WM_MOUSEMOVE), 0);
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    EXPECT_EQ(p.y, 8 - kStrip);

    // The frame is the client area: the back buffer holds only the cleared
    // picture, its first row included.
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kClearColour, 1.0f, 0);
    device->EndScene();
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    ASSERT_TRUE(I3D::ReadBackBuffer(device, &pixels, &w, &h));
    EXPECT_EQ(w, UINT(kClient));
    EXPECT_EQ(h, UINT(kClient));
    EXPECT_EQ(pixels.front() & 0xFFFFFF, kClearColour & 0xFFFFFF);
    EXPECT_EQ(pixels.back() & 0xFFFFFF, kClearColour & 0xFFFFFF);
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(MenuBar, ClickingFileThenLoadSendsTheLoadCommand) {
    ASSERT_EQ(X(MoveTo(15, 10) + " click 1"), 0);
    Run(400, [] { return false; });
    Screenshot("menu_bar_file_open.png");
    // Over the open drop-down the pointer lights the item under it.
    ASSERT_EQ(X(MoveTo(40, kStrip + 10)), 0);
    Run(300, [] { return false; });
    Screenshot("menu_bar_load_lit.png");
    ASSERT_EQ(X("click 1"), 0);
    Run(2000, [] { return !Commands().empty(); });
    EXPECT_EQ(Commands(), std::vector<WPARAM>{1024});
    // The clicks were the menu's, not the client area's.
    EXPECT_EQ(Count(WM_LBUTTONDOWN), 0);
    EXPECT_EQ(Count(WM_LBUTTONUP), 0);
}

TEST_F(MenuBar, AClickOutsideClosesTheDropDownAndChoosesNothing) {
    ASSERT_EQ(X(MoveTo(15, 10) + " click 1"), 0);
    Run(300, [] { return false; });
    // On the separator nothing is chosen and the drop-down stays open; in
    // the client area beside it the press only closes it.
    ASSERT_EQ(X(MoveTo(40, kStrip + 2 + 18 + 3) + " click 1"), 0);
    ASSERT_EQ(X(MoveTo(300, 300) + " click 1"), 0);
    Run(500, [] { return false; });
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Count(WM_LBUTTONDOWN), 0);
    // The next press in the client area is the window's again, in client
    // coordinates.
    ASSERT_EQ(X(MoveTo(200, 150) + " click 1"), 0);
    Run(2000, [] { return Count(WM_LBUTTONUP) > 0; });
    ASSERT_EQ(Count(WM_LBUTTONDOWN), 1);
    for (const MSG& m : g_messages) {
        if (m.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(LOWORD(DWORD(m.lParam)), 200);
            EXPECT_EQ(HIWORD(DWORD(m.lParam)), 150 - kStrip);
        }
    }
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuBar, KeysOpenWalkAndChooseWithoutReachingTheWindow) {
    // F10 opens the first drop-down; Right moves to the next title, Left
    // back; Down lights Load..., Down again skips the separator to Quit.
    ASSERT_EQ(X("key F10 Right Left Down Down Up Return"), 0);
    Run(2000, [] { return !Commands().empty(); });
    EXPECT_EQ(Commands(), std::vector<WPARAM>{1024});
    // Escape closes an open drop-down and is no key for the window.
    g_messages.clear();
    ASSERT_EQ(X("key alt+f Escape"), 0);
    Run(500, [] { return false; });
    for (const MSG& m : g_messages) {
        if (m.message == WM_KEYDOWN) {
            EXPECT_NE(m.wParam & 0xFF, WPARAM(VK_ESCAPE));
        }
    }
    EXPECT_TRUE(Commands().empty());
    // With the bar closed Escape reaches the window as before, and Ctrl+O
    // chooses Load... at once.
    ASSERT_EQ(X("key Escape ctrl+o"), 0);
    Run(2000, [] { return !Commands().empty(); });
    EXPECT_EQ(Commands(), std::vector<WPARAM>{1024});
    bool escape = false;
    for (const MSG& m : g_messages) escape |= m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE;
    EXPECT_TRUE(escape);
}

// Painting the bar (with its drop-down open) at presentation leaves the
// drawing state as the device left it: the next frame, drawn with no state
// set again, is the same picture as the one before.
TEST_F(MenuBar, PaintingTheBarLeavesTheDrawingStateAlone) {
    struct V142 {
        float x, y, z;
        D3DCOLOR colour;
        float u, v, unused[2];
    };
    const V142 a{-0.6f, 0.6f, 0.5f, 0xFFFFFFFF, 0, 0, {}},
        b{0.6f, 0.6f, 0.5f, 0xFF80FF80, 1, 0, {}}, d{-0.6f, -0.6f, 0.5f, 0xFFFF8080, 0, 1, {}},
        e{0.6f, -0.6f, 0.5f, 0xFF8080FF, 1, 1, {}};
    const V142 quad[] = {a, b, d, d, b, e};
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(
        device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED, &vb),
        D3D_OK);
    BYTE* bytes = nullptr;
    vb->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, quad, sizeof quad);
    vb->Unlock();
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    const uint32_t texels[] = {0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0x40FFFF00};
    std::memcpy(locked.pBits, texels, sizeof texels);
    texture->UnlockRect(0);

    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    D3DMATRIX world = D3DMATRIX::Identity();
    world.m[0][0] = 0.8f;
    world.m[3][0] = 0.1f;
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetVertexShader(0x142);
    device->SetStreamSource(0, vb, sizeof(V142));

    ASSERT_EQ(X(MoveTo(15, 10) + " click 1"), 0);
    Run(300, [] { return false; });
    auto draw = [&] {
        std::vector<uint32_t> pixels;
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        device->EndScene();
        UINT w = 0, h = 0;
        EXPECT_TRUE(I3D::ReadBackBuffer(device, &pixels, &w, &h));
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return pixels;
    };
    const std::vector<uint32_t> first = draw();
    const std::vector<uint32_t> second = draw();
    ASSERT_EQ(first.size(), size_t(kClient) * kClient);
    EXPECT_NE(first[size_t(kClient / 2) * kClient + kClient / 2] & 0xFFFFFF,
              kClearColour & 0xFFFFFF);
    EXPECT_TRUE(first == second);
    vb->Release();
    texture->Release();
}

}  // namespace
