#pragma once
// The mission rules over a real world and a real mission library read from
// mission files in a scratch folder, with a recording stand-in for the
// game's side: a clock the test sets, the state, the story item playing and
// a command handler that starts missions the way the game's commands do.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/app/mission_rules.h"
#include "game/missions/decal_library.h"
#include "game/missions/mission_lib.h"
#include "game/world/support/world_fixture.h"

namespace korvex_test {

class RecordingHost : public KX::MissionHost {
  public:
    float Now() const override { return now; }
    int32_t State() const override { return state; }
    void SetState(int32_t s) override {
        state = s;
        calls.push_back("state " + std::to_string(s));
    }
    void ShowProgress(const char* text) override {
        calls.push_back(std::string("progress ") + text);
        if (onProgress) onProgress(text);
    }
    void PlayMusic(const char* path) override { calls.push_back(std::string("music ") + path); }
    void SetStoryItem(const char* name) override { calls.push_back(std::string("story ") + name); }
    const IGAME::StoryItem* PlayingStoryItem() const override { return story; }
    void OpenOrders() override { calls.push_back("orders"); }
    void Command(const char* text) override {
        commands.push_back(text);
        if (onCommand) onCommand(text);
    }
    I3D::RenderContext* WorldRenderContext() override { return nullptr; }
    IGAME::SoundPlayer* WorldSound() override { return nullptr; }

    float now = 0;
    int32_t state = 0;
    const IGAME::StoryItem* story = nullptr;
    std::vector<std::string> calls;
    std::vector<std::string> commands;
    std::function<void(const char*)> onProgress;
    std::function<void(const char*)> onCommand;
};

// The world test's unit types plus the second reinforcement type.
inline std::string RulesTanksIni() {
    return std::string(kWorldTanksIni) +
           "[fighter]\nID=500\nModel=plane.x\nSize=4\nHitPoints=50\nIsAirplane=true\n"
           "MaxTurnSpeed=1\nCanShoot=false\n";
}

class RulesFixture : public WorldFixture {
  public:
    RulesFixture() { folder_.Write("Libs/Tanks.ini", RulesTanksIni()); }
    // The world holds the mission's airfield and decal records: it goes first.
    ~RulesFixture() { world.reset(); }

    // Writes the mission files (name, text) and reads the library; the
    // first file becomes the current mission.
    void ReadMissions(const std::vector<std::pair<std::string, std::string>>& files) {
        folder_.Write("Missions/Missions.ini", "[Game]\nFirstMissionPA=" + files[0].first +
                                                   "\nFirstMissionIS=" + files[0].first + "\n");
        for (const auto& [name, text] : files) folder_.Write("Missions/" + name, text);
        missions.SetDecalLibrary(&decals);
        missions.Create("Missions");
        missions.current = missions.GetMissionNum(files[0].first.c_str());
    }
    IGAME::Mission& Current() { return *missions.missions[missions.current]; }
    const IGAME::MissionGoal& Goal(const char* name) {
        const IGAME::MissionGoal* goal = Current().FindGoal(name);
        if (!goal) throw std::runtime_error(std::string("no goal ") + name);
        return *goal;
    }

    IGAME::DecalLibrary decals{folder_ / "Libs/Decals.ini"};
    IGAME::MissionLib missions;
    RecordingHost host;
    KX::MissionRules rules{*world, missions, host};
};

}  // namespace korvex_test
