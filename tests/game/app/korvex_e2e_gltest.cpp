// Korvex end to end: the real program started from the run folder, played
// with real X events through xdotool, from the start to Quit. Where the
// screen-grabbing tool is installed, each step leaves a screenshot in the
// build folder ("e2e-korvex/"), and the pictures are checked where a step
// must change them.
//
// Where the player's units and the enemy stand on the screen is found by
// playing the same mission start on the headless device in this process:
// the camera and the units start where the mission puts them, and the
// units used here have no orders.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/app/support/game_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 800, kHeight = 600;

struct Pixel {
    int x, y;
};

Pixel PixelOf(I3D::Vector2 p) {
    return {int(std::lround((p.x + 1) * 0.5f * kWidth)),
            int(std::lround((1 - p.y) * 0.5f * kHeight))};
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// What the player sees at the start of the first PA mission, from the same
// start on the headless device.
struct MissionView {
    std::vector<I3D::Vector2> ownUnits;  // without orders, on screen
    I3D::Vector2 ground;                 // open ground ahead of them
    I3D::Vector2 minimapEnemy;           // the minimap point over an enemy
    I3D::Vector2 enemyAfterJump;         // that enemy once the camera went there
    int leftPresses = 0;                 // Left arrow presses that bring them into view
    bool complete = false;
};

I3D::Vector2 Project(const I3D::Matrix4& vp, const I3D::Vector3& p) {
    const float w = p.x * vp.m[0][3] + p.y * vp.m[1][3] + p.z * vp.m[2][3] + vp.m[3][3];
    return {(p.x * vp.m[0][0] + p.y * vp.m[1][0] + p.z * vp.m[2][0] + vp.m[3][0]) / w,
            (p.x * vp.m[0][1] + p.y * vp.m[1][1] + p.z * vp.m[2][1] + vp.m[3][1]) / w};
}

bool Inside(I3D::Vector2 p, float margin) {
    return std::fabs(p.x) < margin && std::fabs(p.y) < margin;
}

MissionView FindMissionView() {
    MissionView view;
    KorvexTest::GameDriver::Options options;
    options.drawnWorld = false;
    KorvexTest::GameDriver driver(options);
    driver.Command("NewGamePA");
    driver.SkipStory();
    driver.game().Menus().Close();
    driver.Frames(2);
    IGAME::World& world = driver.world();
    // The escort stands left of the opening view: the player turns there
    // with the arrow key, one press at a time.
    const IGAME::Tank* lead = world.FindUnitByName("EscortLead");
    if (!lead) return view;
    while (view.leftPresses < 200 &&
           Project(driver.game().Context().viewProjection, lead->GetPos()).x < -0.2f) {
        driver.Key(VK_LEFT);
        ++view.leftPresses;
    }
    driver.Frame();
    const I3D::Matrix4 vp = driver.game().Context().viewProjection;
    for (const char* name : {"EscortLead", "EscortLeft", "EscortRear"}) {
        const IGAME::Tank* unit = world.FindUnitByName(name);
        if (!unit) continue;
        const I3D::Vector2 p = Project(vp, unit->GetPos());
        if (Inside(p, 0.8f)) view.ownUnits.push_back(p);
    }
    if (view.ownUnits.empty()) return view;
    const IGAME::Tank* enemy = world.FindUnitByName("RoadBunker");  // it never moves
    if (!enemy) return view;
    view.ground = {view.ownUnits[0].x, view.ownUnits[0].y + 0.25f};
    // The minimap point that puts the camera where it looks at the enemy
    // (it looks ahead along its heading, down by its pitch), searched over
    // the minimap.
    const IGAME::WorldCamera& camera = world.Camera();
    const float ahead = camera.Position().y / std::tan(camera.Angles().x);
    const I3D::Vector3 target{enemy->GetPos().x - ahead * std::sin(camera.Angles().y), 0,
                              enemy->GetPos().z - ahead * std::cos(camera.Angles().y)};
    float best = 1e30f;
    for (float x = 0.57f; x < 0.9f; x += 0.002f)
        for (float y = 0.41f; y < 0.9f; y += 0.002f) {
            if (!world.GetMinimap().Contains(x, y)) continue;
            const I3D::Vector3 at = world.GetMinimap().ToWorld(x, y);
            const float d = std::hypot(at.x - target.x, at.z - target.z);
            if (d < best) {
                best = d;
                view.minimapEnemy = {x, y};
            }
        }
    driver.Click(view.minimapEnemy.x, view.minimapEnemy.y);
    driver.MoveMouse(0, 0);
    driver.Frames(2);
    view.enemyAfterJump = Project(driver.game().Context().viewProjection, enemy->GetPos());
    view.complete = Inside(view.enemyAfterJump, 0.85f);
    return view;
}

// The real program and the tools that drive it.
class KorvexRun {
  public:
    // Started with launch as its working directory; the program goes to
    // its own folder by itself.
    KorvexRun(fs::path shots, fs::path launch)
        : shots_(std::move(shots)), launch_(std::move(launch)) {}
    ~KorvexRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void Start() {
        fs::remove(fs::path(KORVEX_RUN_DIR) / "Error.txt");
        pid_ = fork();
        if (pid_ == 0) {
            setenv("SDL_AUDIODRIVER", "dummy", 0);
            unsetenv("SDL_VIDEODRIVER");  // the headless game of this process set it
            if (chdir(launch_.c_str()) != 0) _exit(127);
            const std::string program = (fs::path(KORVEX_RUN_DIR) / "Korvex").string();
            execl(program.c_str(), "Korvex", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    bool FindWindow() {
        for (int i = 0; i < 200 && window_.empty(); ++i) {
            std::string id = Output("xdotool search --name '^Korvex$' 2>/dev/null | head -1");
            while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
            if (!id.empty())
                window_ = id;
            else
                std::this_thread::sleep_for(50ms);
        }
        if (!window_.empty()) Tool("windowfocus --sync " + window_);
        return !window_.empty();
    }
    void Tool(const std::string& arguments) {
        std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
    }
    void MoveTo(I3D::Vector2 p) {
        const Pixel px = PixelOf(p);
        Tool("mousemove --window " + window_ + " " + std::to_string(px.x) + " " +
             std::to_string(px.y));
    }
    void ClickAt(I3D::Vector2 p) {
        MoveTo(p);
        std::this_thread::sleep_for(150ms);
        Tool("click 1");
        std::this_thread::sleep_for(300ms);
    }
    void DragFrom(I3D::Vector2 from, I3D::Vector2 to) {
        MoveTo(from);
        std::this_thread::sleep_for(150ms);
        Tool("mousedown 1");
        for (int i = 1; i <= 5; ++i) {
            const float f = float(i) / 5;
            MoveTo({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
            std::this_thread::sleep_for(80ms);
        }
        Tool("mouseup 1");
        std::this_thread::sleep_for(300ms);
    }
    void Key(const char* key) {
        Tool(std::string("key --delay 50 ") + key);
        std::this_thread::sleep_for(300ms);
    }
    // The window's picture as 8-bit RGB rows, also saved as a PNG named
    // after the step; empty without the screen-grabbing tool.
    std::vector<uint8_t> Shot(const std::string& step) {
        if (!HaveTool("import")) return {};
        fs::create_directories(shots_);
        const std::string png = (shots_ / (step + ".png")).string();
        const std::string raw = (shots_ / (step + ".rgb")).string();
        std::system(("import -window " + window_ + " " + png + " >/dev/null 2>&1").c_str());
        std::system(("convert " + png + " -depth 8 rgb:" + raw + " >/dev/null 2>&1").c_str());
        std::ifstream in(raw, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        fs::remove(raw);
        return bytes.size() == size_t(kWidth) * kHeight * 3 ? bytes : std::vector<uint8_t>{};
    }
    // The exit code once the program ended by itself; -1000 on a timeout.
    int WaitForExit(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1001;
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1000;
    }

  private:
    fs::path shots_;
    fs::path launch_;
    pid_t pid_ = 0;
    std::string window_;
};

// Share of pixels that differ by more than a little inside a square of the
// picture around p (radius in pixels).
double Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, I3D::Vector2 p,
               int radius) {
    if (a.empty() || b.empty()) return -1;
    const Pixel c = PixelOf(p);
    int changed = 0, total = 0;
    for (int y = std::max(0, c.y - radius); y < std::min(kHeight, c.y + radius); ++y)
        for (int x = std::max(0, c.x - radius); x < std::min(kWidth, c.x + radius); ++x) {
            const size_t i = (size_t(y) * kWidth + x) * 3;
            int d = 0;
            for (int k = 0; k < 3; ++k) d += std::abs(int(a[i + k]) - int(b[i + k]));
            changed += d > 48;
            ++total;
        }
    return total ? double(changed) / total : 0;
}

I3D::Vector2 EntryOf(const char* file, const char* command) {
    I3D::Menu menu;
    I3D::MenuLoadInfo info;
    info.file = file;
    const fs::path previous = fs::current_path();
    fs::current_path(KORVEX_RUN_DIR);
    menu.Load(info);
    fs::current_path(previous);
    for (const I3D::MenuEntry& e : menu.Entries())
        if (std::string(e.command.c_str()) == command ||
            (std::string(command) == "close" && e.closeOnClick &&
             e.type == I3D::MenuEntry::kButton))
            return {e.x + e.width * 0.5f, e.y + e.height * 0.5f};
    ADD_FAILURE() << "no entry " << command << " in " << file;
    return {};
}

TEST(KorvexEndToEnd, FromTheStartToQuit) {
    if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    MissionView view;
    try {
        view = FindMissionView();
    } catch (const IEX::TextException& e) {
        FAIL() << e.Text();
    }
    ASSERT_TRUE(view.complete) << "the mission start shows no units to drive";
    const I3D::Vector2 campaign = EntryOf("MainMenu.ini", "NewGamePA");
    const I3D::Vector2 ordersOk = EntryOf("Orders.ini", "close");
    const I3D::Vector2 abort = EntryOf("MainGame.ini", "AbortMission");
    const I3D::Vector2 quit = EntryOf("MainMenu.ini", "Quit");

    const fs::path launch = fs::temp_directory_path() / ("korvex_e2e_" + std::to_string(getpid()));
    fs::create_directories(launch);
    const fs::path runLog = fs::path(KORVEX_RUN_DIR) / "Direct3D.txt";
    fs::remove(runLog);
    KorvexRun korvex(fs::path(KORVEX_RUN_DIR).parent_path() / "e2e-korvex", launch);
    korvex.Start();
    ASSERT_TRUE(korvex.FindWindow());
    std::this_thread::sleep_for(1500ms);
    const auto menu = korvex.Shot("1-main-menu");

    korvex.ClickAt(campaign);
    for (int i = 0; i < 4; ++i) {  // the loading screen while the world is built
        std::this_thread::sleep_for(400ms);
        korvex.Shot("2-loading-" + std::to_string(i));
    }
    std::this_thread::sleep_for(3s);  // the world and its units
    korvex.Shot("3-story");
    for (int i = 0; i < 3; ++i) korvex.Key("Escape");  // one press per story item
    std::this_thread::sleep_for(500ms);
    korvex.Shot("4-orders");
    korvex.ClickAt(ordersOk);
    korvex.MoveTo({0, -0.5f});
    korvex.Tool("key --repeat " + std::to_string(view.leftPresses) + " --delay 40 Left");
    std::this_thread::sleep_for(500ms);
    const auto field = korvex.Shot("5-field");

    korvex.ClickAt(view.ownUnits[0]);
    const auto selected = korvex.Shot("6-one-selected");
    // The selection marker appears round the unit.
    const double marker = Changed(field, selected, view.ownUnits[0], 30);
    korvex.DragFrom({view.ownUnits[0].x - 0.25f, view.ownUnits[0].y - 0.2f},
                    {view.ownUnits[0].x + 0.25f, view.ownUnits[0].y + 0.2f});
    korvex.Shot("7-rectangle-selected");
    korvex.ClickAt(view.ground);
    korvex.MoveTo({0, -0.8f});
    std::this_thread::sleep_for(6s);
    const auto moved = korvex.Shot("8-moved");
    const double leftPlace = Changed(selected, moved, view.ownUnits[0], 16);

    korvex.MoveTo(view.ground);
    std::this_thread::sleep_for(400ms);
    korvex.Shot("9-cursor-ground");
    korvex.MoveTo(view.ownUnits.back());
    std::this_thread::sleep_for(400ms);
    korvex.Shot("10-cursor-own");
    korvex.Key("s q r e");  // the game's, the quad tree's and the world's two profilers
    std::this_thread::sleep_for(600ms);
    korvex.Shot("10b-profilers");
    korvex.Key("s q r e");
    korvex.ClickAt(view.minimapEnemy);
    korvex.MoveTo(view.enemyAfterJump);
    std::this_thread::sleep_for(600ms);
    const auto jumped = korvex.Shot("11-minimap-jump-cursor-enemy");
    const double jump = Changed(moved, jumped, {0, -0.2f}, 120);

    korvex.Key("Escape");
    korvex.Shot("12-game-menu");
    korvex.ClickAt(abort);
    std::this_thread::sleep_for(500ms);
    const auto back = korvex.Shot("13-main-menu-again");
    korvex.ClickAt(quit);
    EXPECT_EQ(korvex.WaitForExit(20s), 0);

    std::ifstream log(fs::path(KORVEX_RUN_DIR) / "Error.txt");
    const std::string errors((std::istreambuf_iterator<char>(log)), {});
    EXPECT_TRUE(fs::exists(fs::path(KORVEX_RUN_DIR) / "Error.txt"));
    EXPECT_EQ(errors, "");
    // The window's log is written beside the program, never where it was
    // started from.
    EXPECT_GT(fs::file_size(runLog), 0u);
    EXPECT_TRUE(fs::is_empty(launch));
    fs::remove_all(launch);
    if (!menu.empty()) {
        EXPECT_GT(marker, 0.01) << "no selection marker";
        EXPECT_GT(leftPlace, 0.05) << "the units did not leave their place";
        EXPECT_GT(jump, 0.3) << "the minimap click did not move the camera";
        EXPECT_LT(Changed(menu, back, {0, 0}, 200), 0.05) << "not the main menu again";
    }
}

}  // namespace
