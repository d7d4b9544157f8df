#pragma once
// The game application: the one object that owns every long-lived part of
// Korvex (window and device, world, mouse, clock, missions, menus,
// profilers, news, credits, sounds, music, cursors, full-screen button) and
// runs one frame per MainLoop call on the program's one thread.
//
// Window messages only queue events or set flags (a device reset, a
// full-screen toggle); the next frame serves them. Every failure leaves as
// a text exception naming the function and its step, for the entry
// function's fatal report.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/growable_array.h"
#include "engine/platform/audio/music.h"
#include "engine/platform/audio/sound.h"
#include "engine/platform/d3d/d3d_window.h"
#include "engine/platform/events.h"
#include "engine/resources/game_timer.h"
#include "engine/resources/render_context.h"
#include "engine/ui/button.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_interfaces.h"
#include "engine/ui/mouse.h"
#include "engine/ui/profiler.h"
#include "game/app/credits.h"
#include "game/app/loading_bar.h"
#include "game/app/mission_rules.h"
#include "game/missions/mission_lib.h"
#include "game/missions/news_intermission.h"
#include "game/units/collection_sound_player.h"
#include "game/world/quad_tree_scene.h"
#include "game/world/world.h"

namespace KX {

class Game : public IEV::EventListener<I3D::D3DWEvent>, public IEV::EventListener<const char*> {
  public:
    enum State : int32_t { kMainMenu = 0, kMissionRunning = 2, kMissionDecided = 3, kCredits = 4 };
    // The profiler's sections, in the order the overlay lists them.
    enum Section : int32_t {
        kHandlers,
        kPhysics,
        kMissionGoals,
        kClear,
        kWorldRender,
        kOverlay,
        kPresent,
        kWindows,
        kCursor,
        kBeginScene,
        kTestCoop,
        kSectionCount
    };
    static constexpr const char* kTitleMusic = "Music\\Brakmoor Theme.wav";
    static constexpr const char* kMissionMusic = "Music\\Song 2.wav";
    static constexpr const char* kResultMusic = "Music\\Song 1.wav";
    static constexpr const char* kCreditsFile = "Libs\\Credits.txt";
    static constexpr D3DCOLOR kSkyColour = 0x0040B0FF;

    // The menus' commands (menu entries and mission events).
    class CICommand : public I3D::CommandInterface {
      public:
        explicit CICommand(Game& game) : game_(game) {}
        void Command(const char* text) override;

      private:
        Game& game_;
    };
    // The menus' "<key>" texts: "orders" is the current mission's orders.
    class CIData : public I3D::DataInterface {
      public:
        explicit CIData(Game& game) : game_(game) {}
        const char* GetText(const char* key) override;

      private:
        Game& game_;
    };

    // The game's side of a running mission.
    class CIMissionHost : public MissionHost {
      public:
        explicit CIMissionHost(Game& game) : game_(game) {}
        float Now() const override { return game_.clock_.now; }
        int32_t State() const override { return game_.state_; }
        void SetState(int32_t state) override { game_.SetState(state); }
        void ShowProgress(const char* text) override { game_.ShowProgress(text); }
        void PlayMusic(const char* path) override { game_.PlayMusic(path); }
        void SetStoryItem(const char* name) override { game_.SetStoryItem(name); }
        const IGAME::StoryItem* PlayingStoryItem() const override { return game_.storyItem_; }
        void OpenOrders() override { game_.OpenMenu("Orders.ini", true); }
        void Command(const char* text) override { game_.command_.Command(text); }
        I3D::RenderContext* WorldRenderContext() override { return &game_.context_; }
        IGAME::SoundPlayer* WorldSound() override { return &game_.soundPlayer_; }

      private:
        Game& game_;
    };

    enum class CommandName {
        MissionComplete,
        MissionFailed,
        NextMission,
        MissionRepeat,
        Credits,
        Quit,
        NewGamePA,
        NewGameIS,
        AbortMission,
        ToggleFullscreen,
    };

    // How the world of a mission is drawn: into the quad tree (the game), or
    // not at all (tests of the rules, which then skip the ground's pictures).
    enum class WorldDrawing { QuadTree, None };

    explicit Game(WorldDrawing drawing = WorldDrawing::QuadTree);
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Start-up: music, window and device, render states, mouse, news,
    // missions, main menu, sounds, profiler, full-screen button. A window
    // that cannot be made ends the process (code -1) after its report.
    void Create(int32_t showCommand);
    // One frame.
    void MainLoop();
    // Render states, material, lights and cursors; with reinit every
    // device resource is made again first (after a device reset).
    void Init3D(bool reinit);
    // The loading screen with text under "loading..." and the load's bar.
    void ShowProgress(const char* text);
    // State 0 opens the main menu first.
    void SetState(int32_t state);
    bool IsMissionRunning() const { return state_ == kMissionRunning || state_ == kMissionDecided; }
    // Window events are queued for the next frame; a device reset is
    // served at the start of the next frame.
    void OnEvent(I3D::D3DWEvent event) override;
    // The world's progress texts go to the loading screen.
    void OnEvent(const char* text) override;
    // Starts the current mission of the mission library.
    void LoadMission();
    // Plays the story item of the current mission with this name; a name no
    // item has ends the story.
    void SetStoryItem(const char* name);

    // Keys and the mouse as the frame serves them.
    void OnKey(uint8_t key);
    void ServeMouse();
    void ChooseCursor();

    // Menu files (in "Menus"), the credits, the music.
    void OpenMenu(const char* file, bool withData);
    void StartCredits();
    void PlayMusic(const char* file);
    // Plays file beside what already sounds.
    void AddMusic(const char* file);
    // The pieces sounding since the last stop, in the order they started.
    const std::vector<std::string>& Music() const { return musicPlaying_; }

    int32_t State() const { return state_; }
    const IGAME::StoryItem* PlayingStory() const { return storyItem_; }
    float StoryStart() const { return storyStart_; }
    MissionRules& Rules() { return rules_; }
    bool Wireframe() const { return wireframe_; }
    bool ShowsDebugText() const { return showDebugText_; }
    bool PendingFullscreenToggle() const { return pendingToggleFullscreen_; }
    bool PendingReinit() const { return pendingReinit_; }
    bool Initialized() const { return initialized_; }

    I3D::D3DWindow& Window() { return window_; }
    I3D::RenderContext& Context() { return context_; }
    IGAME::World& World() { return world_; }
    I3D::Mouse& Mouse() { return mouse_; }
    I3D::GameTimer& Clock() { return clock_; }
    IGAME::MissionLib& Missions() { return missions_; }
    IGAME::Mission& CurrentMission() { return *missions_.missions[missions_.current]; }
    I3D::Menu& Menus() { return menus_; }
    I3D::Profiler& GameProfiler() { return profiler_; }
    I3D::Profiler& QuadTreeOverlay() { return quadTreeOverlay_; }
    I3D::Profiler& WorldRenderOverlay() { return worldRenderOverlay_; }
    I3D::Profiler& WorldPhysicsOverlay() { return worldPhysicsOverlay_; }
    IGAME::NewsIntermission& News() { return news_; }
    CreditsScroller& Credits() { return credits_; }
    I3D::SoundCollection& Sounds() { return sounds_; }
    I3D::Button& FullscreenButton() { return fullscreenButton_; }
    I3D::CommandInterface& Commands() { return command_; }
    I3D::DataInterface& Data() { return data_; }
    const LoadingBar& Loading() const { return loading_; }
    IDirect3DTexture8* MapCursor(int32_t cursorClass) const;

  private:
    void CreateSteps(int32_t showCommand, int& step);
    void CreateWindow(int32_t showCommand);
    void SetRenderStates();
    void LoadCursors();
    void ReinitDevice(int& step);
    void FrameSteps(int& step);
    bool ServeFrameStart(int& step);
    void ServeEvents();
    void ServeMouseEvent(const I3D::MouseEvent& event);
    void ScrollAtEdges();
    void AdvanceStory();
    void SimulateMission(bool worldShown, int& step);
    bool DrawFrame(bool worldShown, int& step);
    void DrawMission(bool worldShown, int& step);
    void DrawOverlays(int& step);
    void DrawFrameRate();
    void DrawDebugText();
    void SetBaseMatrices();
    void PublishFrame();
    void AttachProfilerOverlays();
    void RunCommand(CommandName command);
    void ShowResult(const char* menuFile);
    void NextMission();
    void NewGame(const char* firstMission);
    void OnEscape();
    void ToggleWireframe();
    void ToggleFullscreenNow();

    CICommand command_{*this};
    CIData data_{*this};
    I3D::D3DWindow window_;
    I3D::RenderContext context_;
    std::unique_ptr<IGAME::QuadTreeScene> scene_;
    IGAME::World world_;
    bool wireframe_ = false;
    bool showDebugText_ = false;
    I3D::Mouse mouse_;
    I3D::GameTimer clock_;
    bool initialized_ = false;
    IGAME::MissionLib missions_;
    int32_t state_ = kMainMenu;
    const IGAME::StoryItem* storyItem_ = nullptr;
    float storyStart_ = 0;
    I3D::Menu menus_;
    I3D::Profiler profiler_;
    I3D::Profiler quadTreeOverlay_;
    I3D::Profiler worldRenderOverlay_;
    I3D::Profiler worldPhysicsOverlay_;
    IGAME::NewsIntermission news_;
    CreditsScroller credits_;
    I3D::SoundCollection sounds_;
    IGAME::CollectionSoundPlayer soundPlayer_{sounds_};
    CIMissionHost missionHost_{*this};
    MissionRules rules_{world_, missions_, missionHost_};
    IDirect3DTexture8* cursorMove_ = nullptr;
    IDirect3DTexture8* cursorImpassable_ = nullptr;
    IDirect3DTexture8* cursorSelect_ = nullptr;
    IDirect3DTexture8* cursorAttack_ = nullptr;
    I3D::Button fullscreenButton_;
    bool pendingToggleFullscreen_ = false;
    bool pendingReinit_ = false;
    I3D::DShow music_;
    std::vector<std::string> musicPlaying_;
    I3D::GrowableArray<I3D::D3DWEvent> events_;
    LoadingBar loading_;
    float lastWheel_ = 0;
    bool wheelSeen_ = false;
    float smoothWheel_ = 0;
};

}  // namespace KX
