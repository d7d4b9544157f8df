// Real clicks from the X server on the main menu: the mouse device reports
// the button, the cursor position becomes screen coordinates, and the
// menu hands the clicked entry's command to the command interface.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/input/input.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/font.h"
#include "engine/ui/menu.h"
#include "support/shown_device.h"

namespace {

// Lets an outside tool, xdotool, click in a shown window while the test thread pumps messages,
// feeds the presses to the menu and draws frames. SetUp opens the device before attaching the
// input and loading the menu, and TearDown drops the menu before the font, the textures and the
// device. The two sides meet only through the display, so the tool runs on its own thread while
// RunUntil keeps the window alive. The texts gathered by the command recorder both end that loop
// and form the expected result.
constexpr UINT kW = 800, kH = 600;
constexpr const char* kTitle = "KorvexMenuClick";

class Recording : public I3D::CommandInterface {
  public:
    void Command(const char* text) override { received.emplace_back(text); }
    std::vector<std::string> received;
};

class MenuClicks : public testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        // The menu files are named by relative paths, so the directory has to change before the
        // load.
        std::filesystem::current_path(KORVEX_RUN_DIR);
        I3D::SelectPlatformBackend(I3D::PlatformBackend::Gl);
        // A failure here leaves SetUp and skips the test body, but TearDown still runs, with a
        // menu that was never loaded.
        ASSERT_TRUE(KorvexTest::OpenShownDevice(kTitle, kW, kH, shown));
        context.device = shown.device;
        shown.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        input.Create(shown.window);
        I3D::MenuLoadInfo info;
        info.context = &context;
        info.file = "MainMenu.ini";
        info.commands = &commands;
        menu->Load(info);
    }
    void TearDown() override {
        menu.reset();  // its buffers go before the device
        I3D::ReleaseFont();
        I3D::TextureManager::ReleaseAll();
        KorvexTest::CloseShownDevice(kTitle, shown);
        std::filesystem::current_path(previous_);
    }

    // The window pixel under the middle of an entry.
    static std::string PixelOf(const I3D::MenuEntry& e) {
        // Menu coordinates run from -1 to 1 with y upwards, window pixels from the top left
        // downwards, hence the flipped y. A middle at (0.5, 0.5) gives pixel "600 150".
        const float x = e.x + e.width / 2, y = e.y + e.height / 2;
        return std::to_string(int((x + 1) * 0.5f * kW)) + " " +
               std::to_string(int((1 - y) * 0.5f * kH));
    }

    // Frames (messages, mouse, drawing) until `commands` holds n texts.
    void RunUntil(size_t n, int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        // The time limit is checked between frames, so a run can overshoot it by one frame.
        while (commands.received.size() < n && std::chrono::steady_clock::now() < end) {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                if (m.message != WM_QUIT) DispatchMessage(&m);
            input.Update();
            I3D::MouseButtonEvent e;
            while (input.GetEvent(e)) {
                // Only the press of button 0 counts, otherwise one physical click would reach the
                // menu twice.
                if (e.button != 0 || e.released) continue;
                POINT p{e.x, e.y};
                ScreenToClient(shown.window, &p);
                // Reverses PixelOf: client pixel (600, 150) becomes (0.5, 0.5) again.
                menu->OnClick(2.0f * float(p.x) / kW - 1, 1 - 2.0f * float(p.y) / kH);
                ++clicks;
            }
            shown.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
            shown.device->BeginScene();
            menu->Render(context);
            shown.device->EndScene();
            shown.device->Present(nullptr, nullptr, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    KorvexTest::ShownDevice shown;
    I3D::RenderContext context;
    I3D::Input input;
    // Held by pointer so that TearDown can destroy it ahead of the device.
    std::unique_ptr<I3D::Menu> menu = std::make_unique<I3D::Menu>();
    Recording commands;
    int clicks = 0;

  private:
    std::filesystem::path previous_;
};

TEST_F(MenuClicks, ClickedEntriesSendTheirCommandsAndOpenTheirSubmenus) {
    RunUntil(1, 300);  // shown and drawn before the tool looks for it
    const I3D::MenuEntry& campaign = menu->Entries()[2];
    const I3D::MenuEntry& options = menu->Entries()[4];
    ASSERT_STREQ(campaign.command.c_str(), "NewGamePA");
    ASSERT_STREQ(options.submenuFile.c_str(), "Options.ini");
    // Where the submenu's first button will be, from its own file.
    I3D::Menu optionsLayout;
    I3D::MenuLoadInfo info;
    info.file = "Options.ini";
    // Loaded without a context or commands, since only the entries' positions and texts are read.
    optionsLayout.Load(info);
    const I3D::MenuEntry& fullscreen = optionsLayout.Entries()[1];
    ASSERT_STREQ(fullscreen.command.c_str(), "ToggleFullscreen");

    // The anchored title matches this window alone, and --sync waits until it has the focus. The
    // pauses leave time for frames in between, because the third click needs the submenu that the
    // second one opens.
    const std::string tool = std::string("xdotool search --name '^") + kTitle +
                             "$' windowfocus --sync %@ mousemove --window %1 " + PixelOf(campaign) +
                             " click 1 sleep 0.3 mousemove --window %1 " + PixelOf(options) +
                             " click 1 sleep 0.3 mousemove --window %1 " + PixelOf(fullscreen) +
                             " click 1 >/dev/null 2>&1";
    // std::system blocks until the tool ends, so calling it on this thread would stop the frames
    // that handle its clicks.
    std::future<int> clicked =
        std::async(std::launch::async, [&] { return std::system(tool.c_str()); });
    // Three clicks bring two commands, as the one on the options entry only opens a submenu.
    RunUntil(2, 8000);
    ASSERT_EQ(clicked.get(), 0);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(commands.received, (std::vector<std::string>{"NewGamePA", "ToggleFullscreen"}));
    ASSERT_NE(menu->Submenu(), nullptr);
    EXPECT_STREQ(menu->Submenu()->LoadInfo().file, "Options.ini");
}

}  // namespace
