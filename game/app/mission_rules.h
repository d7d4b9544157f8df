#pragma once
// The rules of a running mission: starting it from the mission library's
// records, checking its events about once per second of game time,
// evaluating its goals and running its airfields. A mission is won or lost
// only through its events, which send their action texts as commands.
//
// The game owns one MissionRules beside its world and mission library and
// hands it a MissionHost: the game's own parts that a mission start and an
// event reach (clock, loading screen, music, state, story, orders menu,
// command interface). The game's members then forward:
//
//   void Game::LoadMission()      { rules.LoadMission(); }
//   frame, "MissionGoals" section:
//       if (state == 2) rules.CheckEvents();
//       rules.UpdateAirfields();            // states 2 and 3
//
// Everything here runs on the frame's thread; nothing draws.

#include <cstdint>

#include "game/missions/mission_lib.h"
#include "game/missions/mission_records.h"
#include "game/world/world.h"

namespace I3D {
struct RenderContext;
}

namespace IGAME {
class SoundPlayer;
}

namespace KX {

// The game state of a running, undecided mission (events are checked only
// then).
constexpr int32_t kStateMissionRunning = 2;

// The game's side of the mission rules.
class MissionHost {
  public:
    virtual ~MissionHost() = default;

    // The game clock's now, in seconds of game time.
    virtual float Now() const = 0;
    virtual int32_t State() const = 0;
    virtual void SetState(int32_t state) = 0;
    // The loading screen with this step text.
    virtual void ShowProgress(const char* text) = 0;
    // Stops the current music and plays path.
    virtual void PlayMusic(const char* path) = 0;
    // Switches the story of the current mission; a name no item has ends it.
    virtual void SetStoryItem(const char* name) = 0;
    // The story item playing now, or null.
    virtual const IGAME::StoryItem* PlayingStoryItem() const = 0;
    // Opens "Orders.ini" (modal, the game's command and data interfaces).
    virtual void OpenOrders() = 0;
    // The game's command interface: an event's action goes here.
    virtual void Command(const char* text) = 0;
    // Handed to the world of every mission; either may be null.
    virtual I3D::RenderContext* WorldRenderContext() = 0;
    virtual IGAME::SoundPlayer* WorldSound() = 0;
};

class MissionRules {
  public:
    // Seconds of game time that must have passed (strictly more) between
    // two event checks.
    static constexpr float kEventInterval = 1.0f;
    // An airfield changes hands by presence in x +- 144, z +- 48.
    static constexpr float kAirfieldHalfWidth = 144.0f;
    static constexpr float kAirfieldHalfDepth = 48.0f;
    static constexpr float kLaunchInterval = 40.0f;
    static constexpr float kLaunchCost = 10.0f;
    static constexpr float kInitialStock = 200.0f;

    MissionRules(IGAME::World& world, IGAME::MissionLib& missions, MissionHost& host)
        : world_(world), missions_(missions), host_(host) {}
    MissionRules(const MissionRules&) = delete;
    MissionRules& operator=(const MissionRules&) = delete;

    // Starts the current mission of the library: music "Music\Song 2.wav",
    // the world built from the mission's records, the camera placed, every
    // mission object spawned (loading screen "Mission Object <n> of <N>"),
    // state 2, missionStart = now, the story "MainStory", and "Orders.ini"
    // when the mission has orders. A text exception passes on unchanged;
    // anything else becomes "Game::LoadMission#<step>".
    void LoadMission();

    // The event check of a frame in state 2: at most once per second of game
    // time, each event of the current mission in file order sends its action
    // while its trigger goal is complete. The check ends as soon as an action
    // leaves state 2 or starts a mission (the rest of the list belongs to the
    // old mission). Unexpected failures become "Game::CheckEvents#<step>".
    void CheckEvents();

    // True when goal is complete now; no side effects. A goal reached again
    // through its own sub-goals counts as not complete there, so goal cycles
    // in data end. A type outside 1..9 raises
    // "Game::GoalComplete: invalid mission goal type".
    bool GoalComplete(const IGAME::MissionGoal& goal) const;

    // Capture by presence and reinforcement flights of every airfield of the
    // current mission (states 2 and 3).
    void UpdateAirfields();

    // The world description of a mission's records; its render context and
    // sound are the host's.
    IGAME::WorldDesc MakeWorldDesc(const IGAME::Mission& mission);

    // Game time at which the current mission was started; the base of
    // "time" goals.
    float MissionStart() const { return missionStart_; }
    // Clock time of the last event check; never reset.
    float LastEventCheck() const { return lastEventCheck_; }
    // Counts mission starts; an event check compares it around each action.
    uint32_t StartCount() const { return startCount_; }

  private:
    struct GoalEvaluation;
    // Null when the library has no mission at its current index.
    IGAME::Mission* Current() const;
    void BuildWorld(const IGAME::Mission& mission, int& step);
    void SpawnObjects(const IGAME::Mission& mission);
    bool RunEvents(int& step);
    bool Evaluate(const IGAME::MissionGoal& goal, GoalEvaluation& evaluation) const;
    bool LeafGoalComplete(const IGAME::MissionGoal& goal) const;
    void CaptureAirfield(IGAME::MissionAirfield& airfield);
    void LaunchReinforcement(IGAME::MissionAirfield& airfield, int32_t side, int32_t missionSide);

    IGAME::World& world_;
    IGAME::MissionLib& missions_;
    MissionHost& host_;
    float missionStart_ = 0;
    float lastEventCheck_ = 0;
    uint32_t startCount_ = 0;
};

}  // namespace KX
