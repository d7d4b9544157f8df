/*
 * Runs a whole game inside a test process and feeds it input. The constructor sets the
 * environment, chooses the platform backend, builds a scratch folder of linked data, makes it the
 * working directory and scripts the wall clock, all before the game object exists. The destructor
 * drops the game first and then gives the process-wide state back. The input helpers only move the
 * cursor or queue messages and button events; the game works through them when Frame pumps the
 * queue and calls MainLoop.
 */
#include "game/app/support/game_driver.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/platform/input/dinput.h"
#include "engine/platform/memory_policy.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/game_timer.h"
#include "game/app/game_wall_clock.h"

namespace KorvexTest {

namespace {

namespace fs = std::filesystem;

// LinkData mirrors these folders. Each must exist in the run folder, because the recursive
// iterator throws on a missing one.
constexpr const char* kDataFolders[] = {"Libs",  "Menus",  "Missions", "Models",
                                        "Music", "Sounds", "Textures"};

// The process id keeps parallel test processes apart, the serial keeps drivers within one process
// apart. Leftovers under a reused id are removed first, since LinkData's create_hard_link fails on
// a target that already exists.
fs::path NewFolder() {
    static std::atomic<int> serial{0};
    fs::path path = fs::temp_directory_path() /
                    ("korvex_game_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

}  // namespace

GameDriver::GameDriver() : GameDriver(Options{}) {}

GameDriver::GameDriver(const Options& options) : options_(options) {
    // The last argument 0 leaves a value already set in the environment alone, so a caller's own
    // SDL driver wins; KORVEX_NONINTERACTIVE is overwritten in any case.
    if (!options.glDevice) setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("KORVEX_NONINTERACTIVE", "1", 1);
    I3D::SetMemoryPolicy();  // as the program does before its game exists
    I3D::SelectPlatformBackend(options.glDevice ? I3D::PlatformBackend::Gl
                                                : I3D::PlatformBackend::Headless);
    I3D::StartPlatformVideo();
    I3D::PumpPlatformEvents();  // nothing from before the test
    folder_ = NewFolder();
    LinkData();
    previousFolder_ = fs::current_path();
    fs::current_path(folder_);
    I3D::ForgetGameTimerWallTime();
    KX::ScriptGameWallClock(100.0, options.frameSeconds);
    game_ = std::make_unique<KX::Game>(options.drawnWorld ? KX::Game::WorldDrawing::QuadTree
                                                          : KX::Game::WorldDrawing::None);
    if (options.start) Start();
}

GameDriver::~GameDriver() {
    // The game goes while its folder is still the working directory, and before the queue is
    // drained, so that messages posted during its destruction are drained too.
    game_.reset();
    // What the game left in the queue (a quit message among it) is not the
    // next driver's.
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    I3D::ForceFocus(nullptr);
    KX::UseRealGameWallClock();
    I3D::ForgetGameTimerWallTime();
    // The error_code overloads keep the destructor from throwing. The working directory is left
    // before it is deleted, and deleting the hard links leaves the run folder's own names for the
    // files intact.
    std::error_code ec;
    fs::current_path(previousFolder_, ec);
    fs::remove_all(folder_, ec);
}

// Folders of its own holding hard links to the run folder's files, so that a
// test can replace or remove a file without touching the run folder.
void GameDriver::LinkData() {
    const fs::path run = KORVEX_RUN_DIR;
    for (const char* name : kDataFolders) {
        fs::create_directories(folder_ / name);
        // A directory is visited before its contents, so the parent of each link already exists.
        // Hard links cannot cross file systems: the temporary folder and the run folder must share
        // one.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(run / name)) {
            const fs::path target = folder_ / fs::relative(entry.path(), run);
            if (entry.is_directory())
                fs::create_directories(target);
            else
                fs::create_hard_link(entry.path(), target);
        }
    }
}

void GameDriver::Start() {
    game_->Create(SW_SHOWNORMAL);
    if (I3D::HeadlessRecord* record = I3D::HeadlessRecordOf(game_->Window().GetDevice()))
        record->SetLogging(options_.deviceLog);
    SetFocused(true);
    MoveMouse(0, 0);
}

// Opening an existing link for writing would truncate the data it shares with the run folder, so
// the name is unlinked first and the stream creates a new file.
void GameDriver::WriteFile(std::string_view name, std::string_view content) const {
    const fs::path file = folder_ / name;
    fs::create_directories(file.parent_path());
    RemoveFile(name);  // a link to the run folder's file goes, the file stays
    std::ofstream(file, std::ios::binary) << content;
}

void GameDriver::RemoveFile(std::string_view name) const {
    // A missing file is no error here; WriteFile relies on that for names that are new.
    std::error_code ec;
    fs::remove(folder_ / name, ec);
}

std::string GameDriver::ReadFile(std::string_view name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void GameDriver::Frame() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The frame ends without MainLoop once the quit message is out. Frames and PlayFor
            // test quit_ before each further frame.
            quit_ = true;
            return;
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    game_->MainLoop();
}

void GameDriver::Frames(int count) {
    for (int i = 0; i < count && !quit_; ++i) Frame();
}

void GameDriver::PlayFor(float seconds) {
    const float end = game_->Clock().now + seconds;
    // The guard ends the loop when the game clock stands still and would never reach end.
    for (int guard = 0; game_->Clock().now < end && !quit_ && guard < 1000000; ++guard) Frame();
}

void GameDriver::PressKey(uint8_t virtualKey) {
    PostMessageA(game_->Window().GetHWND(), WM_KEYDOWN, virtualKey, 1);
}

void GameDriver::Key(uint8_t virtualKey) {
    PressKey(virtualKey);
    Frame();
}

void GameDriver::Command(const char* text) {
    game_->Commands().Command(text);
}

void GameDriver::SkipStory(int limit) {
    // The test comes before each press, so a game with no story playing receives no stray Escape.
    for (int i = 0; i < limit && game_->PlayingStory(); ++i) Key(VK_ESCAPE);
}

POINT GameDriver::ClientPixel(float x, float y) const {
    RECT client{};
    GetClientRect(game_->Window().GetHWND(), &client);
    const float width = float(client.right - client.left);
    const float height = float(client.bottom - client.top);
    // For a client area of 800 by 600, (0, 0) gives pixel (400, 300) and (-1, 1) gives (0, 0); (1,
    // -1) gives (800, 600), just past the last pixel.
    return POINT{LONG((x + 1) * 0.5f * width), LONG((1 - (y + 1) * 0.5f) * height)};
}

void GameDriver::MoveMouse(float x, float y) {
    const POINT pixel = ClientPixel(x, y);
    MoveMousePixels(pixel.x, pixel.y);
}

void GameDriver::MoveMousePixels(int x, int y) {
    POINT origin{0, 0};
    // With the client area at screen (100, 50), origin becomes (-100, -50), and client pixel x 10
    // turns into screen x 110.
    ScreenToClient(game_->Window().GetHWND(), &origin);  // minus the client's screen origin
    I3D::SetHeadlessCursorPos(x - origin.x, y - origin.y);
}

void GameDriver::PressButton(int button) {
    PushMouseButtonForTests(button, true);
}

void GameDriver::ReleaseButton(int button) {
    PushMouseButtonForTests(button, false);
}

// The input reads the buttons at the end of one frame; the game serves
// what it made at the start of the next.
void GameDriver::Click(float x, float y) {
    MoveMouse(x, y);
    PressButton(0);
    ReleaseButton(0);
    Frames(2);
}

void GameDriver::RightClick(float x, float y) {
    MoveMouse(x, y);
    PressButton(1);
    ReleaseButton(1);
    Frames(2);
}

void GameDriver::Drag(I3D::Vector2 from, I3D::Vector2 to, int steps) {
    MoveMouse(from.x, from.y);
    PressButton(0);
    // A frame of its own lets the press be read at from, before the cursor moves. The last step
    // has f equal to 1 and so ends at to; with steps 0 the release happens at from.
    Frame();
    for (int i = 1; i <= steps; ++i) {
        const float f = float(i) / float(steps);
        MoveMouse(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
        Frame();
    }
    ReleaseButton(0);
    Frames(2);
}

void GameDriver::SetFocused(bool focused) {
    // A handle no window has stands for "some other window".
    I3D::ForceFocus(focused ? game_->Window().GetHWND() : reinterpret_cast<HWND>(uintptr_t(1)));
}

}  // namespace KorvexTest
