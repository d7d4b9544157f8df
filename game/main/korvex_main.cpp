// Korvex: opens the game's 800 x 600 window and runs the message loop,
// clearing each frame to the game's colour, until the window is closed or
// Escape is pressed.

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/core/log_file.h"
#include "engine/platform/d3d_window.h"
#include "engine/platform/win_dialogs.h"
#include "engine/platform/win_window.h"

namespace {

constexpr D3DCOLOR kSkyColour = 0x0040B0FF;

// Every data path is relative to the program's own folder.
void EnterProgramFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = 0;
    std::string folder(path);
    size_t slash = folder.rfind('/');
    if (slash != std::string::npos && chdir(folder.substr(0, slash + 1).c_str()) != 0) return;
}

class Frame : public IEV::EventListener<I3D::D3DWEvent> {
  public:
    // The frame must outlive the window: the window sends WM_DESTROY to its
    // listeners while it goes.
    void Attach(I3D::D3DWindow* window) { window_ = window; }

    void OnEvent(I3D::D3DWEvent event) override {
        if (event.type == I3D::D3DWEvent::WindowMessage && event.msg == WM_KEYDOWN &&
            (event.wParam & 0xFF) == VK_ESCAPE)
            PostQuitMessage(0);
    }

    void Run() {
        IDirect3DDevice8* device = window_->GetDevice();
        if (!device || FAILED(device->TestCooperativeLevel())) return;
        if (FAILED(device->BeginScene())) return;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSkyColour, 1.0f, 0);
        device->EndScene();
        if (device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
            window_->ResetDirect3D();
    }

  private:
    I3D::D3DWindow* window_ = nullptr;
};

void ReportFatal(const char* text, const char* caption) {
    IEX::AppendLogLine("Error.txt", text);
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
}

int RunGame(int showCommand) {
    IEX::TruncateLog("Error.txt");
    Frame frame;
    I3D::D3DWindow window;
    frame.Attach(&window);
    try {
        window.Create(showCommand, "Korvex", 800, 600);
    } catch (const std::exception& e) {
        ReportFatal(e.what(), "Error during D3D Window initialisation");
        return -1;
    }
    if (!window.GetDevice()) {
        ReportFatal("DWCreateDirect3D: Can't create device", "Exception");
        return -1;
    }
    window.AddListener(&frame);
    MSG message;
    for (;;) {
        if (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) break;
            TranslateMessage(&message);
            DispatchMessage(&message);
        } else {
            frame.Run();
        }
    }
    return 0;
}

}  // namespace

int main() {
    EnterProgramFolder();
    try {
        return RunGame(SW_SHOWNORMAL);
    } catch (const IEX::TextException& e) {
        ReportFatal(e.Text(), "Exception");
    } catch (const std::exception& e) {
        ReportFatal(e.what(), "Exception");
    }
    return -1;
}
