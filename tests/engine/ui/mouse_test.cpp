// The mouse object on the headless device, fed through the platform's own
// paths: the cursor where the headless display puts it, button changes as
// display events pumped to the input, the window's client area from the
// window layer.

#include "engine/ui/mouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/platform/input/dinput.h"
#include "engine/platform/window/sdl_event_hooks.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/support/ui_scene.h"

namespace {

using I3D::MouseEvent;

// Feeds cursor positions and button changes to a mouse object and checks the events, the cursor
// square and the device states that result. A test places the cursor with At, passes button
// changes on with Button and then calls Frame, which updates the mouse once and empties its event
// queue. Changes made between two Frame calls therefore belong to the same frame. Positions come
// out in a range from -1 to 1 with y upwards, whatever the size of the window.
constexpr const char* kClass = "MouseTestWindow";
// The window stands away from the screen's origin, so a mix-up of screen and client pixels shows.
// At treats this corner as client pixel (0, 0): client (400, 300) is screen (500, 350).
constexpr int kLeft = 100, kTop = 50, kWidth = 800, kHeight = 600;

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

class MouseTest : public UiTest::UiScene {
  protected:
    void SetUp() override {
        // The final 0 keeps a driver that is already set in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        // Skipping leaves SetUp here, but TearDown still runs, so the window handle may be null
        // there.
        if (!I3D::StartPlatformVideo()) GTEST_SKIP() << "no video driver";
        I3D::PumpPlatformEvents();  // nothing from before the test
        WNDCLASSA c{};
        c.lpfnWndProc = Procedure;
        c.lpszClassName = kClass;
        RegisterClassA(&c);
        window_ = CreateWindowExA(0, kClass, "mouse", WS_OVERLAPPEDWINDOW, kLeft, kTop, kWidth,
                                  kHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        ShowWindow(window_, SW_SHOWNORMAL);
        // Starts from the middle of the client area, so that no test depends on where an earlier
        // one left the cursor.
        At(400, 300);
        mouse_.Create(Context(), window_);
    }
    void TearDown() override {
        // The window goes first, because a class cannot be unregistered while a window of it
        // exists. The next test then registers the same name again.
        if (window_) DestroyWindow(window_);
        UnregisterClassA(kClass, nullptr);
    }

    // The cursor at client pixel (x, y).
    static void At(int x, int y) { I3D::SetHeadlessCursorPos(kLeft + x, kTop + y); }
    // Pumping after each change hands it to the input at once and in call order, while the mouse
    // sees it at its next update. A failed assertion leaves only this helper, not the test that
    // called it.
    static void Button(int button, bool down) {
        ASSERT_TRUE(PushMouseButtonForTests(button, down));
        I3D::PumpPlatformEvents();
    }
    // Drains the queue completely, so events never leak into the next frame's result.
    std::vector<MouseEvent> Frame() {
        mouse_.Update(Context());
        std::vector<MouseEvent> out;
        MouseEvent e;
        while (mouse_.GetEvent(e)) out.push_back(e);
        return out;
    }
    static std::vector<int> Types(const std::vector<MouseEvent>& events) {
        std::vector<int> out;
        for (const MouseEvent& e : events) out.push_back(e.type);
        return out;
    }

    HWND window_ = nullptr;
    I3D::Mouse mouse_;
};

TEST_F(MouseTest, ClientPixelsBecomeNormalisedCoordinates) {
    struct Case {
        int x, y;
        float nx, ny;
    };
    // Pixel (200, 450) gives 2 * 200 / 800 - 1 = -0.5 and 1 - 2 * 450 / 600 = -0.5. The far corner
    // (800, 600) lands exactly on (1, -1).
    const Case cases[] = {
        {0, 0, -1, 1}, {800, 600, 1, -1}, {400, 300, 0, 0}, {200, 450, -0.5f, -0.5f}};
    for (const Case& c : cases) {
        At(c.x, c.y);
        Frame();
        EXPECT_FLOAT_EQ(mouse_.X(), c.nx) << c.x;
        EXPECT_FLOAT_EQ(mouse_.Y(), c.ny) << c.y;
    }
}

TEST_F(MouseTest, ReleasesCloserThanTenPixelsAreClicksFartherAreDragEnds) {
    struct Case {
        int dx, dy;
        int last;
    };
    // Each axis is measured by itself: (9, 9) is almost 13 pixels away in a straight line and
    // still a click, while 10 on one axis alone ends a drag.
    const Case cases[] = {
        {0, 0, I3D::MouseClick},     {9, 0, I3D::MouseClick},     {0, -9, I3D::MouseClick},
        {9, 9, I3D::MouseClick},     {10, 0, I3D::MouseDragEnd},  {0, 10, I3D::MouseDragEnd},
        {-10, 3, I3D::MouseDragEnd}, {3, -10, I3D::MouseDragEnd},
    };
    for (const Case& c : cases) {
        At(300, 200);
        // A frame at the starting point comes first, so the press frame contains no movement and
        // gives exactly one event.
        Frame();
        Button(0, true);
        std::vector<MouseEvent> press = Frame();
        ASSERT_EQ(Types(press), std::vector<int>{I3D::MousePress}) << c.dx << "," << c.dy;
        At(300 + c.dx, 200 + c.dy);
        Button(0, false);
        std::vector<MouseEvent> release = Frame();
        ASSERT_FALSE(release.empty());
        // The cursor moved while the button was held, so a drag move may come before the release.
        // Only the last event tells a click from a drag end.
        const MouseEvent& end = release.back();
        EXPECT_EQ(end.type, c.last) << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ(end.x, 2.0f * float(300 + c.dx) / kWidth - 1);
        if (end.type == I3D::MouseDragEnd) {
            // A drag end carries the place of the press as well as its own position.
            EXPECT_FLOAT_EQ(end.startX, press[0].x);
            EXPECT_FLOAT_EQ(end.startY, press[0].y);
        }
        EXPECT_FALSE(mouse_.IsDragging());
    }
}

TEST_F(MouseTest, HoldingTheLeftButtonMakesOneDragMovePerMovedFrame) {
    At(100, 100);
    Button(0, true);
    Frame();
    // The cursor changes place in the first, third and fourth steps and rests in the other two,
    // which makes three moves. The step from 130 to 131 shows that a single pixel is enough; the
    // ten-pixel rule applies to releases only.
    const int path[][2] = {{110, 100}, {110, 100}, {130, 120}, {131, 120}, {131, 120}};
    int moves = 0;
    for (const auto& p : path) {
        At(p[0], p[1]);
        std::vector<MouseEvent> events = Frame();
        for (const MouseEvent& e : events) {
            ASSERT_EQ(e.type, I3D::MouseDragMove);
            // The start stays at the press, 2 * 100 / 800 - 1 = -0.75, and does not follow the
            // previous move.
            EXPECT_FLOAT_EQ(e.startX, 2.0f * 100 / kWidth - 1);
            EXPECT_FLOAT_EQ(e.x, 2.0f * float(p[0]) / kWidth - 1);
        }
        moves += int(events.size());
    }
    EXPECT_EQ(moves, 3) << "frames that moved, not frames held";
    Button(0, false);
    At(140, 140);
    Frame();
    EXPECT_TRUE(Frame().empty()) << "moving without the button makes nothing";
}

TEST_F(MouseTest, OnlyARightReleaseIsARightClick) {
    Button(1, true);
    EXPECT_TRUE(Frame().empty());
    Button(1, false);
    EXPECT_EQ(Types(Frame()), std::vector<int>{I3D::MouseRightClick});
    Button(2, true);
    Button(2, false);
    EXPECT_TRUE(Frame().empty()) << "the middle button is not used";
}

TEST_F(MouseTest, EventsOfOneFrameCarryItsPositionAndLeaveOldestFirst) {
    At(80, 60);
    Button(0, true);
    Button(0, false);
    Button(1, true);
    Button(1, false);
    std::vector<MouseEvent> events = Frame();
    // Four button changes give three events, because pressing the right button makes none. All
    // three carry x = 2 * 80 / 800 - 1 = -0.8.
    EXPECT_EQ(Types(events),
              (std::vector<int>{I3D::MousePress, I3D::MouseClick, I3D::MouseRightClick}));
    for (const MouseEvent& e : events) EXPECT_FLOAT_EQ(e.x, 2.0f * 80 / kWidth - 1);
    MouseEvent none;
    EXPECT_FALSE(mouse_.GetEvent(none));
}

TEST_F(MouseTest, WithoutAClientAreaThePositionStaysAndNoEventIsMade) {
    At(200, 150);
    Frame();
    const float x = mouse_.X(), y = mouse_.Y();
    // The vertices are copied by value, since a comparison with the mouse's own buffer after the
    // update would only compare it with itself.
    const std::vector<I3D::ModelVertex> square(mouse_.CursorSquare().vertices.begin(),
                                               mouse_.CursorSquare().vertices.end());
    // A minimised window has an empty client area, which leaves no width or height to divide by
    // when pixels are converted.
    ShowWindow(window_, SW_MINIMIZE);
    At(500, 500);
    Button(0, true);
    Button(0, false);
    Button(1, true);
    Button(1, false);
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(mouse_.X(), x);
    EXPECT_EQ(mouse_.Y(), y);
    ASSERT_EQ(mouse_.CursorSquare().vertices.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mouse_.CursorSquare().vertices[i].x, square[size_t(i)].x);
        EXPECT_EQ(mouse_.CursorSquare().vertices[i].y, square[size_t(i)].y);
    }
    EXPECT_FALSE(mouse_.IsDragging()) << "the dropped press starts no drag";

    ShowWindow(window_, SW_SHOWNORMAL);
    Button(0, true);
    // The clicks made while minimised are gone for good: only the new press is reported, not the
    // earlier ones along with it.
    EXPECT_EQ(Types(Frame()), std::vector<int>{I3D::MousePress});
    // The cursor position set while minimised counts from now on: 2 * 500 / 800 - 1 = 0.25.
    EXPECT_FLOAT_EQ(mouse_.X(), 2.0f * 500 / kWidth - 1);
}

TEST_F(MouseTest, TheCursorIsATexturedSquareAtThePointerWithItsStatesSetBack) {
    At(400, 300);
    Record().ClearLog();
    Frame();
    ASSERT_EQ(Record().draws.size(), 1u);
    const I3D::HeadlessDraw& draw = Record().draws[0];
    EXPECT_EQ(draw.textures[0], mouse_.DefaultCursor());
    EXPECT_EQ(mouse_.DefaultCursor(), Texture(I3D::Mouse::kDefaultCursorName, nullptr,
                                              I3D::TextureManager::AlphaColorKeyZero));
    const I3D::DeviceState& s = draw.state;
    EXPECT_EQ(s.RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_EQ(s.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(s.RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(s.RenderState(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
    EXPECT_EQ(s.RenderState(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATER));
    EXPECT_EQ(s.RenderState(D3DRS_ALPHAREF), 16u);
    EXPECT_EQ(s.RenderState(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(s.StageState(0, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(s.StageState(0, D3DTSS_ADDRESSV), DWORD(D3DTADDRESS_CLAMP));
    // With view and projection at identity, the world matrix alone places the square on the
    // screen.
    EXPECT_EQ(s.view, D3DMATRIX::Identity());
    EXPECT_EQ(s.projection, D3DMATRIX::Identity());
    // 24 x 24 pixels below and right of the pointer, black keyed out.
    float minX = 9, maxX = -9, minY = 9, maxY = -9;
    for (unsigned v = 0; v < 4; ++v) {
        I3D::ModelVertex p = UiTest::StreamedVertex(draw, v);
        // The square's vertices are relative to the pointer, so they need the world matrix before
        // they can be compared with screen positions. The pointer at (400, 300) is (0, 0) there.
        I3D::Vector3 on = I3D::TransformCoord({p.x, p.y, p.z}, s.world);
        minX = std::min(minX, on.x), maxX = std::max(maxX, on.x);
        minY = std::min(minY, on.y), maxY = std::max(maxY, on.y);
    }
    EXPECT_FLOAT_EQ(minX, 0);
    EXPECT_FLOAT_EQ(maxY, 0);
    // 24 pixels are 24 * 2 / 800 = 0.06 in width and 24 * 2 / 600 = 0.08 in height, the latter
    // downwards and so negative.
    EXPECT_FLOAT_EQ(maxX, 48.0f / kWidth);
    EXPECT_FLOAT_EQ(minY, -48.0f / kHeight);
    ExpectFrameStates();
    DWORD addressing = 0;
    Device()->GetTextureStageState(0, D3DTSS_ADDRESSU, &addressing);
    // Clamping was set for the cursor alone and has to be back to wrapping afterwards, or later
    // draws would inherit it.
    EXPECT_EQ(addressing, DWORD(D3DTADDRESS_WRAP));
    D3DMATRIX world;
    Device()->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world, D3DMATRIX::Identity());

    // A hidden cursor is not drawn, and the states are set back the same.
    mouse_.SetVisible(false);
    Record().ClearLog();
    Frame();
    EXPECT_TRUE(Record().draws.empty());
    ExpectFrameStates();
}

TEST_F(MouseTest, AChangedClientAreaRebuildsTheSquareAndANewDeviceTheCursor) {
    SetWindowPos(window_, nullptr, kLeft, kTop, 400, 300, 0);
    Frame();
    float maxX = 0;
    for (const I3D::ModelVertex& v : mouse_.CursorSquare().vertices) maxX = std::max(maxX, v.x);
    // The square keeps its 24 pixels, so at half the window width it covers twice the share: 48 /
    // 400 = 0.12 instead of 0.06.
    EXPECT_FLOAT_EQ(maxX, 48.0f / 400);

    IDirect3DTexture8* select = Texture("Textures\\cursor_select.bmp", nullptr, 1);
    mouse_.SetCursorTexture(select);
    EXPECT_EQ(mouse_.CursorTexture(), select);
    // The chosen cursor is released along with the other textures, so Init3D must return to a
    // freshly fetched default instead of keeping the old pointer.
    I3D::TextureManager::ReleaseAll();
    mouse_.Init3D(Context());
    EXPECT_EQ(mouse_.CursorTexture(), mouse_.DefaultCursor());
    EXPECT_NE(mouse_.DefaultCursor(), nullptr);
    EXPECT_NE(mouse_.CursorSquare().vertexBuffer, nullptr);
}

}  // namespace
