// Real key and mouse events from the X server become the window messages
// the game reads: virtual-key codes, system keys with Alt, and mouse moves
// carrying the button state. (The numeric pad is left out: the input tool
// toggles NumLock on its own to type pad symbols.)

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/win_window.h"

namespace {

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

template <class Done>
void Pump(int milliseconds, Done done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end && !done()) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message != WM_QUIT) DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<WPARAM> Keys(UINT message) {
    std::vector<WPARAM> keys;
    for (const MSG& m : g_messages)
        if (m.message == message) keys.push_back(m.wParam & 0xFF);
    return keys;
}

class KeyMessages : public ::testing::Test {
  protected:
    void SetUp() override {
        I3D::SelectPlatformBackend(I3D::PlatformBackend::Gl);
        WNDCLASSA c;
        c.lpfnWndProc = Record;
        c.lpszClassName = "KeyMessagesTest";
        RegisterClassA(&c);
        window = CreateWindowExA(0, "KeyMessagesTest", "KorvexInputTest", WS_OVERLAPPEDWINDOW, 0, 0,
                                 200, 150, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        Pump(300, [] { return false; });
        g_messages.clear();
    }
    void TearDown() override {
        DestroyWindow(window);
        UnregisterClassA("KeyMessagesTest", nullptr);
    }
    static int X(const std::string& actions) {
        std::string command = "xdotool search --name '^KorvexInputTest$' windowfocus --sync %@ " +
                              actions + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }
    HWND window = nullptr;
};

TEST_F(KeyMessages, KeysBecomeVirtualKeyCodes) {
    ASSERT_EQ(X("key Escape w F8 Next Home KP_Add KP_Multiply"), 0);
    Pump(3000, [] { return Keys(WM_KEYDOWN).size() >= 7; });
    const std::vector<WPARAM> want = {VK_ESCAPE, 'W', 0x77, VK_NEXT, VK_HOME, VK_ADD, VK_MULTIPLY};
    EXPECT_EQ(Keys(WM_KEYDOWN), want);
    EXPECT_EQ(Keys(WM_KEYUP).size(), 7u);
}

// A held key repeats through the keyboard's auto-repeat: every repeat is
// another WM_KEYDOWN, marked as a repeat in lParam.
TEST_F(KeyMessages, HeldKeyRepeats) {
    ASSERT_EQ(X("keydown t sleep 1.2 keyup t"), 0);
    Pump(3000, [] { return !Keys(WM_KEYUP).empty(); });
    int downs = 0, repeats = 0;
    for (const MSG& m : g_messages) {
        if (m.message != WM_KEYDOWN || m.wParam != 'T') continue;
        ++downs;
        repeats += (m.lParam & 0x40000000) != 0;
    }
    EXPECT_GE(downs, 3);
    EXPECT_EQ(repeats, downs - 1);
}

TEST_F(KeyMessages, AltMakesSystemKeys) {
    ASSERT_EQ(X("key alt+w"), 0);
    Pump(3000, [] { return !Keys(WM_SYSKEYDOWN).empty(); });
    auto sys = Keys(WM_SYSKEYDOWN);
    ASSERT_FALSE(sys.empty());
    EXPECT_EQ(sys.back(), WPARAM('W'));
    for (WPARAM k : Keys(WM_KEYDOWN)) EXPECT_NE(k, WPARAM('W'));
}

TEST_F(KeyMessages, MouseMovesCarryTheLeftButtonAndClientPosition) {
    ASSERT_EQ(X("mousemove --window %1 50 40 mousedown 1 mousemove --window %1 60 45 mouseup 1"),
              0);
    const MSG* last = nullptr;
    Pump(3000, [&] {
        for (const MSG& m : g_messages)
            if (m.message == WM_MOUSEMOVE && (m.wParam & MK_LBUTTON)) last = &m;
        return last != nullptr;
    });
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(LOWORD(DWORD(last->lParam)), 60);
    EXPECT_EQ(HIWORD(DWORD(last->lParam)), 45);
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    EXPECT_EQ(p.x, 60);
    EXPECT_EQ(p.y, 45);
    EXPECT_EQ(GetFocus(), window);
}

// The pointer moved by the input tool alone (no button, no key) is still
// followed: inside the window through its motion events, outside it through
// the display, so that a cursor beyond the right edge reads x > width.
TEST_F(KeyMessages, CursorFollowsThePointerInsideAndOutsideTheWindow) {
    struct Case {
        int screenX, screenY;
        bool inside;
    };
    const Case cases[] = {{50, 40, true},   {120, 90, true}, {600, 500, false},
                          {260, 70, false}, {30, 20, true},  {900, 700, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenX << ", " << c.screenY);
        const std::string move =
            "xdotool mousemove " + std::to_string(c.screenX) + " " + std::to_string(c.screenY);
        ASSERT_EQ(std::system(move.c_str()), 0);
        POINT p{};
        Pump(2000, [&] {
            GetCursorPos(&p);
            return p.x == c.screenX && p.y == c.screenY;
        });
        EXPECT_EQ(p.x, c.screenX);
        EXPECT_EQ(p.y, c.screenY);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        ScreenToClient(window, &p);
        const bool inside = p.x >= 0 && p.y >= 0 && p.x < client.right && p.y < client.bottom;
        EXPECT_EQ(inside, c.inside);
    }
}

}  // namespace
