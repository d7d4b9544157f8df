// Feeds one file to the menu reader as "Menus\fuzz.ini" and uses the menu
// as the game does: draws it on the headless device, clicks every entry
// (submenus may name the same file again) and draws it again. Commands
// starting with "R" reload the menu during their own click. Any bytes must
// end in a drawn menu or a text exception.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/exceptions.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/font.h"
#include "engine/ui/menu.h"

namespace {

// An 8 x 8 bottom-up 24-bit bitmap of one grey.
std::string TinyBitmap(unsigned char grey) {
    auto le = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
    };
    std::string b = "BM";
    le(b, 54 + 8 * 8 * 3, 4);
    le(b, 0, 4);
    le(b, 54, 4);
    le(b, 40, 4);
    le(b, 8, 4);
    le(b, 8, 4);
    le(b, 1, 2);
    le(b, 24, 2);
    le(b, 0, 4);
    le(b, 8 * 8 * 3, 4);
    le(b, 2835, 4);
    le(b, 2835, 4);
    le(b, 0, 4);
    le(b, 0, 4);
    b.append(8 * 8 * 3, char(grey));
    return b;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class Commands : public I3D::CommandInterface {
  public:
    void Command(const char* text) override {
        if (text[0] == 'R' && menu && info && reloads++ < 4) menu->Load(*info);
    }
    I3D::Menu* menu = nullptr;
    const I3D::MenuLoadInfo* info = nullptr;
    int reloads = 0;
};

// Answers a key with itself three times over; a key starting with "n" has no answer.
class Data : public I3D::DataInterface {
  public:
    const char* GetText(const char* key) override {
        if (key[0] == 'n') return nullptr;
        answer = std::string(key) + key + key;
        return answer.c_str();
    }
    std::string answer;
};

struct Stage {
    std::filesystem::path folder;  // holds "Textures" and "Menus"
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    I3D::RenderContext context;
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

constexpr const char* kFolderPrefix = "korvex-menu-fuzz-";

// Folders of earlier runs that ended without cleaning up (libFuzzer may
// leave through _Exit).
void RemoveStaleFolders() {
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kFolderPrefix, 0) != 0) continue;
        const long pid = std::atol(name.c_str() + std::strlen(kFolderPrefix));
        if (pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RemoveStaleFolders();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (kFolderPrefix + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "Textures");
    std::filesystem::create_directories(folder / "Menus");
    for (const char* name : {"TypeB1_white", "TypeB2_white", "TypeB3_white", "TypeB4_white",
                             "Mainmenu1", "Mainmenu1_Alpha", "MenuButton"})
        Write(folder / "Textures" / (std::string(name) + ".bmp"), TinyBitmap(200));
    Write(folder / "Textures" / "Textures.ini", "");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(TheStage().folder, ignored);
    });

    I3D::UseHeadlessPlatform();
    WNDCLASSA c;
    c.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) {
        return DefWindowProcA(w, m, wp, lp);
    };
    c.lpszClassName = "MenuFuzz";
    RegisterClassA(&c);
    HWND window = CreateWindowExA(0, "MenuFuzz", "fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                                  nullptr, nullptr, nullptr, nullptr);
    Stage& s = TheStage();
    s.folder = folder;
    s.d3d = I3D::CreateHeadlessDirect3D();
    D3DPRESENT_PARAMETERS params;
    params.Windowed = TRUE;
    params.hDeviceWindow = window;
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    s.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &s.device);
    s.context.device = s.device;
    return 0;
}

// The menu opens its files relative to the working folder; libFuzzer keeps
// its corpus relative to the folder it was started in.
class InFolder {
  public:
    explicit InFolder(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    std::filesystem::path previous_;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stage& stage = TheStage();
    const InFolder inFolder(stage.folder);
    Write("Menus/fuzz.ini", std::string(reinterpret_cast<const char*>(data), size));
    Commands commands;
    Data texts;
    I3D::MenuLoadInfo info;
    info.context = &stage.context;
    info.folder = "Menus";
    info.file = "fuzz.ini";
    info.commands = &commands;
    info.data = &texts;
    I3D::Menu menu;
    commands.menu = &menu;
    commands.info = &info;
    try {
        menu.Load(info);
        menu.Render(stage.context);
        std::vector<std::pair<float, float>> points = {{0, 0}, {-0.5f, 0.5f}, {0.59f, -0.59f}};
        for (int32_t i = 0; i < menu.Entries().Count() && i < 64; ++i) {
            const I3D::MenuEntry& e = menu.Entries()[i];
            points.emplace_back(e.x + e.width / 2, e.y + e.height / 2);
        }
        for (auto [x, y] : points) {
            menu.OnClick(x, y);
            menu.OnClick(x, y);  // again, into whatever the first click opened
        }
        menu.Render(stage.context);
    } catch (const IEX::TextException&) {
    }
    if (I3D::HeadlessRecord* record = I3D::HeadlessRecordOf(stage.device)) record->ClearLog();
    // Nothing cached outlives the input (the cache's own end would strand it).
    I3D::ReleaseFont();
    I3D::TextureManager::ReleaseAll();
    return 0;
}
