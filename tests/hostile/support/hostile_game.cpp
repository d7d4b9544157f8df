/*
 * Makes a private copy of the run folder for a case to break, then runs the game's mission start
 * on it and tells how that ended. StartMission makes the copy the current folder, builds the
 * game's parts in GameParts, loads the mission, plays the sounds and steps the battle; an
 * exception on the way becomes the outcome's error text. The current folder, the texture manager
 * and the ground stamps are shared by the whole process, so two starts must not overlap.
 */
#include "hostile/support/hostile_game.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "engine/core/crash_report.h"
#include "engine/core/exceptions.h"
#include "engine/platform/audio/music.h"
#include "engine/platform/audio/sound.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "engine/scene/quad_tree.h"
#include "game/app/mission_rules.h"
#include "game/missions/decal_library.h"
#include "game/missions/mission_lib.h"
#include "game/units/collection_sound_player.h"
#include "game/units/frame_context.h"
#include "game/units/tank.h"
#include "game/world/ground_stamps.h"
#include "game/world/model_cache.h"
#include "game/world/quad_tree_scene.h"
#include "game/world/world.h"
#include "support/headless_device.h"
#include "tools/check/data_checker.h"

namespace fs = std::filesystem;

namespace Hostile {
namespace {

// Folders whose files are only read, never written by the game: linked.
bool IsLinked(const fs::path& relative) {
    // Only the first part of the path counts: Textures/a/b.bmp gives Textures.
    std::string top = relative.begin()->string();
    return top == "Models" || top == "Textures" || top == "Sounds" || top == "Music";
}

// The iterator gives a folder before its contents, so each target folder exists when its files
// arrive. The order of the tests matters: Music is cut short before IsLinked, which also names it,
// could link it whole.
void CopyRunFolder(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        fs::path relative = fs::relative(entry.path(), from);
        if (entry.is_directory()) {
            fs::create_directories(to / relative);
        } else if (relative.extension() == ".txt" && relative.parent_path().empty()) {
            // Top level only: Libs/Credits.txt has a parent path and is copied.
            continue;  // logs of earlier runs
        } else if (*relative.begin() == "Music") {
            // The first second of each piece: every case starts the
            // mission music, and decoding minutes of it would be most of
            // the suite's time. The header's sizes claim the whole piece,
            // as a cut download's do; the decoder holds to the file.
            std::ifstream in(entry.path(), std::ios::binary);
            // 44 header bytes and one second of 44100 frames at 4 bytes each, 176,444 bytes in
            // all.
            std::string head(44 + 44100 * 4, '\0');
            in.read(head.data(), std::streamsize(head.size()));
            // A piece shorter than this keeps its own length instead of gaining zero bytes.
            head.resize(size_t(in.gcount()));
            std::ofstream(to / relative, std::ios::binary) << head;
        } else if (IsLinked(relative)) {
            // Both names share one set of bytes, so the scratch folder must be on the run folder's
            // file system, and a write in place would change the run folder too.
            fs::create_hard_link(entry.path(), to / relative);
        } else if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), to / relative);
        }
    }
}

// The game's parts are given relative names such as "Missions", so the case's folder has to be
// current while they run. The old folder comes back at the end of the scope, also when an
// exception unwinds it.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const fs::path& to) : previous_(fs::current_path()) {
        fs::current_path(to);
    }
    ~WorkingDirectory() { fs::current_path(previous_); }

  private:
    fs::path previous_;
};

// The drawn scene's loading of models, textures, stamps and trees, on the
// headless device, without building the ground's patch pictures (the
// costly part of a drawn start, and not read from data). Models are cached
// per case: a case breaks files an earlier case loaded.
class LoadingScene : public IGAME::QuadTreeScene {
  public:
    // Keeps a reference, so the context must outlive the scene; GameParts declares it earlier, so
    // it is destroyed later.
    explicit LoadingScene(const I3D::RenderContext& context)
        : QuadTreeScene(context), context_(context) {}
    void* GetModel(const char* path) override { return models_.Get(context_, path); }
    void* GetTreeModel(const char* path) override { return trees_.Get(context_, path); }
    // The ground picture's options are read as the quad tree's build reads them.
    void Build(I3D::TerrainInterface&) override { GetTexture(I3D::QuadTree::kTerrainTextureName); }
    I3D::SpaceManagerInterface* SpaceManager() override { return &files_; }
    void AddTexture(float, float, float, float, float, float, IDirect3DTexture8*, bool) override {}
    void RebuildPatchMipMaps() override {}
    void Init3D(bool) override {}
    void DarkenGround(float, float, int, int) override {}

  private:
    const I3D::RenderContext& context_;
    IGAME::EmptyWorldScene::NoSpaceManager files_;
    IGAME::ModelCache<I3D::Model> models_;
    IGAME::ModelCache<IGAME::TreeModel> trees_;
};

// The game's side of a mission start: its clock, state, music and sounds.
class GameHost : public KX::MissionHost {
  public:
    GameHost(I3D::RenderContext* context, IGAME::SoundPlayer* sound)
        : context_(context), sound_(sound) {}
    float Now() const override { return now; }
    int32_t State() const override { return state_; }
    void SetState(int32_t s) override { state_ = s; }
    void ShowProgress(const char*) override {}
    void PlayMusic(const char* path) override {
        music_.Stop();
        music_.Play(path);
    }
    void SetStoryItem(const char*) override {}
    const IGAME::StoryItem* PlayingStoryItem() const override { return nullptr; }
    void OpenOrders() override {}
    void Command(const char*) override {}
    I3D::RenderContext* WorldRenderContext() override { return context_; }
    IGAME::SoundPlayer* WorldSound() override { return sound_; }

    // StartMission sets this before each step, and Now() hands it on to the mission rules.
    float now = 0;

  private:
    I3D::RenderContext* context_;
    IGAME::SoundPlayer* sound_;
    int32_t state_ = 0;
    I3D::DShow music_;
};

// The first explosion and launch of each type loads its sound.
void PlayEverySound(const IGAME::World& world, IGAME::SoundPlayer& sound) {
    // Goes over the defined types, not the units placed, so a broken sound file is met even when
    // the mission never uses it.
    world.Units().Types().ForEachDefined([&](int64_t, const IGAME::TankType& t) {
        if (!t.explodeSound.empty()) sound.PlaySound(t.explodeSound.c_str(), 5, 0);
    });
    world.ProjectileTypes().Types().ForEachDefined([&](int64_t, const IGAME::ProjectileType& t) {
        if (!t.launchSound.empty()) sound.PlaySound(t.launchSound.c_str(), 5, 0);
    });
}

// Everything one start makes, destroyed world first (it holds the mission's
// decal and airfield records) and the device last.
struct GameParts {
    // Must stay ahead of context, which is initialised from it: members are built in this order
    // and destroyed in reverse.
    KorvexTest::HeadlessDevice gpu;
    I3D::RenderContext context = gpu.Context();
    IGAME::DecalLibrary decals;
    IGAME::MissionLib missions;
    I3D::SoundCollection sounds;
    std::unique_ptr<IGAME::CollectionSoundPlayer> player;
    std::unique_ptr<LoadingScene> scene;
    std::unique_ptr<IGAME::World> world;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<KX::MissionRules> rules;

    ~GameParts() {
        // The rules refer to the world, the missions and the host, so they go first. The stamps
        // are released from a scene that is still alive; scene is null when the start failed
        // before making it.
        rules.reset();
        world.reset();
        if (scene) IGAME::GroundStamps::Process().Release(*scene);
        scene.reset();
        host.reset();
        // Runs ahead of the members' own destruction, so gpu still has its device here.
        I3D::TextureManager::ReleaseAll();
        I3D::TextureOptions::Forget();
    }
};

}  // namespace

GameFolder::GameFolder() {
    static std::atomic<int> serial{0};
    // The process id keeps test programs running side by side apart, the serial the folders of one
    // program. A folder left under the same name by an earlier process is removed first.
    root_ = fs::temp_directory_path() /
            ("korvex_hostile_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(root_);
    game_ = root_ / "game";
    outside_ = root_ / "outside";
    fs::create_directories(game_);
    fs::create_directories(outside_);
    CopyRunFolder(KORVEX_RUN_DIR, game_);
}

GameFolder::~GameFolder() {
    std::error_code ec;
    // With an error code a failed removal cannot throw out of the destructor.
    fs::remove_all(root_, ec);
}

void GameFolder::Write(std::string_view name, std::string_view bytes) const {
    fs::path file = game_ / name;
    fs::create_directories(file.parent_path());
    fs::remove(file);  // never through a link into the run folder
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string GameFolder::Read(std::string_view name) const {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(game_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void GameFolder::Remove(std::string_view name) const {
    fs::remove(game_ / name);
}

void GameFolder::Rename(std::string_view from, std::string_view to) const {
    fs::rename(game_ / from, game_ / to);
}

void GameFolder::SetKey(std::string_view name, std::string_view group, std::string_view key,
                        std::string_view value) const {
    std::string text = Read(name);
    // The header must match to the letter, with a bare newline after the bracket.
    std::string header = "[" + std::string(group) + "]\n";
    size_t start = text.find(header);
    if (start == std::string::npos) std::abort();  // the fixture names a group that exists
    start += header.size();
    size_t end = text.find("\n[", start);
    if (end == std::string::npos) end = text.size();
    std::string line = std::string(key) + "=" + std::string(value) + "\n";
    size_t at = start;
    while (at < end) {
        size_t next = text.find('\n', at);
        if (next == std::string::npos) next = text.size();
        // The = is part of the match: key Type finds Type=3 but neither Type2=3 nor
        // GroupType=Object.
        if (text.compare(at, key.size() + 1, std::string(key) + "=") == 0) {
            // When the last line has no newline, next + 1 - at is one too long, and replace stops
            // at the end of the text.
            text.replace(at, next + 1 - at, line);
            Write(name, text);
            return;
        }
        at = next + 1;
    }
    // No such key: directly under the header the new line is inside the group, whatever follows.
    text.insert(start, line);
    Write(name, text);
}

std::vector<std::string> GameFolder::OutsideListing() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        fs::path relative = fs::relative(entry.path(), root_);
        // Compares the first part of the path, so all of the game's folder is skipped. A fresh
        // folder lists just "outside dir".
        if (*relative.begin() == "game") continue;
        files.push_back(relative.string() + " " +
                        (entry.is_regular_file() ? std::to_string(entry.file_size()) : "dir"));
    }
    return files;
}

Outcome StartMission(const GameFolder& folder, const std::string& mission, int steps) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // sounds load and play without a sound card
    // Declared outside the try, so the game's parts are torn down while this folder is still
    // current, also after an exception.
    WorkingDirectory here(folder.Game());
    Outcome out;
    try {
        GameParts game;
        game.missions.SetDecalLibrary(&game.decals);
        game.missions.Create("Missions");
        game.missions.current = game.missions.GetMissionNum(
            mission.empty() ? game.missions.firstMissionPA.c_str() : mission.c_str());
        game.sounds.Create(nullptr);
        game.player = std::make_unique<IGAME::CollectionSoundPlayer>(game.sounds);
        game.scene = std::make_unique<LoadingScene>(game.context);
        game.world = std::make_unique<IGAME::World>(game.scene.get());
        game.host = std::make_unique<GameHost>(&game.context, game.player.get());
        game.rules = std::make_unique<KX::MissionRules>(*game.world, game.missions, *game.host);
        game.rules->LoadMission();
        PlayEverySound(*game.world, *game.player);
        IGAME::FrameContext frame;
        for (int i = 0; i < steps; ++i) {
            // Each step moves the physics by 0.05 and the clock by 0.1: the default 40 steps make
            // 2.0 of physics and 4.0 on the clock.
            frame.dt = 0.05f;
            frame.now += 0.1f;
            // Set before Physics and CheckEvents, so both work at the same time.
            game.host->now = frame.now;
            game.world->Physics(frame);
            game.rules->CheckEvents();
        }
        // With steps 0 this counts the units as the mission placed them. A start that throws does
        // not get here and reports 0 units.
        for (const IGAME::Tank* t : game.world->Tanks()) {
            ++out.units;
            if (t->hull.model) ++out.unitsWithModel;
        }
    } catch (...) {
        out.error = IEX::DescribeUnhandled(std::current_exception());
    }
    return out;
}

std::vector<std::string> Check(const GameFolder& folder) {
    std::vector<std::string> lines;
    for (const KXCHECK::Finding& f : KXCHECK::CheckDataFolder(folder.Game().string()))
        lines.push_back(f.Line());
    return lines;
}

}  // namespace Hostile
