// Flarebox on a display with the game's content, driven by real pointer and
// key events: the running effect, a drag that turns it, File > Load...
// answered with a prepared bitmap, wireframe, and Escape.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/frame_capture.h"
#include "engine/platform/dialogs/open_file_dialog.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/support/bitmap_files.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "tools/viewer/flarebox.h"

namespace {

namespace fs = std::filesystem;
constexpr float kTwoPi = 6.2831855f;
constexpr int kStrip = 20;  // the menu bar above the client area

// One frame read back from the device, with one 0xAARRGGBB value per pixel. The tests compare
// channel sums instead of single pixels, because the running effect looks different from frame to
// frame.
struct Picture {
    std::vector<uint32_t> argb;
    UINT width = 0, height = 0;
    // Sum of one channel (shift 16 red, 8 green, 0 blue) over the picture.
    long Channel(int shift) const {
        // For 400 by 400 pixels the sum is at most 160000 * 255 = 40800000, which fits even a
        // 32-bit long.
        long sum = 0;
        for (uint32_t p : argb) sum += (p >> shift) & 0xFF;
        return sum;
    }
};

class FlareboxOnDisplay : public testing::Test {
  protected:
    // The working folder, the backend and the forgotten texture options must be in place before
    // Create, which opens the window and its device under them.
    void SetUp() override {
        previous = fs::current_path();
        fs::current_path(KORVEX_RUN_DIR);
        I3D::SelectPlatformBackend(I3D::PlatformBackend::Gl);
        I3D::TextureOptions::Forget();
        // The process id in the name keeps test runs at the same time from overwriting or removing
        // each other's bitmap.
        prepared =
            fs::temp_directory_path() / ("flarebox-red-" + std::to_string(getpid()) + ".bmp");
        std::string red = KorvexTest::SolidBmp24(16, 16, 0xFF0000);
        FILE* f = std::fopen(prepared.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(red.data(), 1, red.size(), f);
        std::fclose(f);
        ASSERT_TRUE(viewer.Create(nullptr, SW_SHOWNORMAL));
        // Each observed frame replaces last. A name in saveAs is used for one frame and then
        // cleared, so a test sets it and runs briefly to get one picture.
        viewer.ObserveFrames([this](IDirect3DDevice8* device) {
            I3D::ReadBackBuffer(device, &last.argb, &last.width, &last.height);
            if (!saveAs.empty()) {
                I3D::SaveBackBufferPng(device, (fs::path(KORVEX_RUN_DIR) / saveAs).string());
                saveAs.clear();
            }
        });
    }
    void TearDown() override {
        I3D::ResetOpenFileDialogAnswerForTests();
        I3D::TextureManager::ReleaseAll();
        I3D::TextureManager::DeriveAlphaNames(true);
        I3D::TextureOptions::Forget();
        // With an error code, a bitmap that was never written does not make the clean-up throw.
        std::error_code ec;
        fs::remove(prepared, ec);
        fs::current_path(previous);
    }

    // Pumps messages and runs frames for a while.
    void Run(int milliseconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                // A quit message belongs to no window, so it is noted here and not dispatched. The
                // loop still runs until its time is up.
                if (m.message == WM_QUIT) {
                    quit = true;
                    continue;
                }
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
            viewer.MainLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Real events on the window; x and y count from its top-left corner,
    // menu bar included.
    static int X(const std::string& actions) {
        // The search matches the whole title and leaves the window for the actions that follow,
        // where %1 names it. The result is 0 only if the shell command succeeded.
        std::string command = "xdotool search --name '^Model Editor$' windowfocus --sync %@ " +
                              actions + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }
    static std::string At(int x, int y) {
        return "mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y);
    }

    fs::path previous, prepared;
    Flarebox::Flarebox viewer;
    Picture last;
    std::string saveAs;
    bool quit = false;
};

TEST_F(FlareboxOnDisplay, TurnsLoadsAChosenBitmapAndEndsOnEscape) {
    Run(600);
    ASSERT_EQ(last.width, 400u);
    ASSERT_EQ(last.height, 400u);
    long smoke = last.Channel(8);
    EXPECT_GT(smoke, 0) << "the effect is drawn";
    saveAs = "flarebox_running.png";
    Run(50);

    // The last point is (300, 300) in the window, which is (300, 280) in the client area once the
    // 20 pixels of menu bar are taken off.
    ASSERT_EQ(X(At(100, 200) + " mousedown 1 " + At(200, 250) + " " + At(300, kStrip + 280) +
                " mouseup 1"),
              0);
    Run(300);
    // The drag sets the angles from the pointer's place: 300 / 400 of a turn is about 4.71. One
    // pixel is worth about 0.016, so the tolerance allows for one pixel.
    EXPECT_NEAR(viewer.Yaw(), 300 * kTwoPi / 400, 0.02f);
    EXPECT_NEAR(viewer.Pitch(), (280.0f / 400 + 0.5f) * kTwoPi, 0.02f);

    // The answer has to be waiting before the menu is clicked, since nobody is there to answer a
    // real dialog.
    I3D::AnswerOpenFileDialogsForTests(prepared.string());
    // Height 10 lies in the menu bar and opens the menu; the second click, at height 32, lies
    // below the bar on the opened menu's entry.
    ASSERT_EQ(X(At(18, 10) + " click 1"), 0);
    Run(300);
    ASSERT_EQ(X(At(40, 32) + " click 1"), 0);
    Run(600);
    ASSERT_NE(viewer.OverrideTexture(), nullptr) << "File > Load... took the prepared bitmap";
    EXPECT_EQ(viewer.TextureName(), prepared.string());
    long red = last.Channel(16);
    // A grey picture has equal red and green sums, so twice as much red can only come from the
    // loaded bitmap.
    EXPECT_GT(red, 2 * last.Channel(8)) << "the effect is red now";
    saveAs = "flarebox_loaded.png";
    Run(50);

    ASSERT_EQ(X("key w"), 0);
    Run(200);
    EXPECT_TRUE(viewer.GetFlags() & Flarebox::Flarebox::Wireframe);
    EXPECT_LT(last.Channel(16), red / 4) << "only the square's edges are drawn";
    saveAs = "flarebox_wireframe.png";
    Run(50);
    ASSERT_EQ(X("key Escape"), 0);
    Run(300);
    EXPECT_TRUE(quit);
}

}  // namespace
