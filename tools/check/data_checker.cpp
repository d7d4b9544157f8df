#include "tools/check/data_checker.h"

#include <functional>
#include <set>

#include "engine/core/data_path.h"
#include "engine/core/exceptions.h"
#include "engine/core/ini_loader.h"
#include "engine/core/text_format.h"
#include "engine/effects/particle_effect_type.h"
#include "game/missions/decal_library.h"
#include "game/missions/mission_lib.h"
#include "game/units/projectile_library.h"
#include "game/units/tank_library.h"

namespace KXCHECK {
namespace {

using I3D::Format;

constexpr const char* kTanks = "Libs\\Tanks.ini";
constexpr const char* kProjectiles = "Libs\\Projectiles.ini";
constexpr const char* kEffects = "Libs\\ParticleEffects.ini";
constexpr const char* kDecals = "Libs\\Decals.ini";
constexpr const char* kMissionIndex = "Missions\\Missions.ini";

// The commands an event may send (Part of the game's command interface).
constexpr const char* kCommands[] = {
    "MissionComplete", "MissionFailed", "NextMission",  "MissionRepeat",   "Credits", "Quit",
    "NewGamePA",       "NewGameIS",     "AbortMission", "ToggleFullscreen"};

// Unit types the airfields launch and the airplanes drop.
constexpr int kAirfieldTypes[] = {0, 500, 3000, 3500};

class Checker {
  public:
    explicit Checker(std::string folder) : folder_(std::move(folder)) {}

    std::vector<Finding> Run() {
        LoadLibraries();
        LoadMissions();
        CheckUnitTypes();
        CheckProjectileTypes();
        CheckCampaigns();
        for (Mission* mission : missions_.missions) CheckMission(*mission);
        return std::move(findings_);
    }

  private:
    using Mission = IGAME::Mission;

    // A name the game opens relative to its folder, opened inside ours.
    std::string InData(const char* name) const {
        std::string path = folder_ + "/" + name;
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }

    void Report(std::string file, std::string group, std::string message) {
        findings_.push_back({std::move(file), std::move(group), std::move(message)});
    }

    // Runs one load; its text exception becomes a finding about file.
    bool Try(const std::string& file, const std::function<void()>& load) {
        try {
            load();
            return true;
        } catch (const IEX::TextException& e) {
            Report(file, "", Format("cannot be loaded: %s", e.Text()));
        } catch (const std::exception& e) {
            Report(file, "", Format("cannot be loaded: %s", e.what()));
        }
        return false;
    }

    void LoadLibraries() {
        tanks_.traceFile.clear();
        tanks_.constructionTraceFile.clear();
        haveTanks_ = Try(kTanks, [&] { tanks_.Load(InData(kTanks).c_str()); });
        haveProjectiles_ =
            Try(kProjectiles, [&] { projectiles_.Load(InData(kProjectiles).c_str()); });
        haveEffects_ = Try(kEffects, [&] { effects_.Load(InData(kEffects).c_str()); });
        haveDecals_ = Try(kDecals, [&] { decals_.EnsureLoaded(); });
        missions_.SetDecalLibrary(&decals_);
    }

    void LoadMissions() {
        std::string missionFolder = InData("Missions");
        haveIndex_ = Try(kMissionIndex, [&] {
            IniLoader index(InData(kMissionIndex).c_str());
            missions_.firstMissionPA = index.GetValue("Game", "FirstMissionPA");
            missions_.firstMissionIS = index.GetValue("Game", "FirstMissionIS");
        });
        for (const std::string& name : I3D::ListDataFiles(missionFolder, ".ini")) {
            if (I3D::EqualsNoCase(name, "Missions.ini")) continue;
            missionFiles_.insert(name);
            Try("Missions\\" + name,
                [&] { missions_.AddMissionFile(missionFolder.c_str(), name.c_str()); });
        }
    }

    void CheckUnitTypes() {
        if (!haveTanks_) return;
        tanks_.Types().ForEachDefined([&](int64_t id, const IGAME::TankType& t) {
            const std::string& group = tanks_.Types().GroupOf(id);
            if (haveProjectiles_ && !projectiles_.IsDefined(t.projectile))
                Report(kTanks, group,
                       Format("Projectile %d names no type in %s", t.projectile, kProjectiles));
            if (haveEffects_ && t.dustPfx != 0 && !effects_.IsDefined(t.dustPfx))
                Report(kTanks, group,
                       Format("DustPFX %d names no type in %s", t.dustPfx, kEffects));
        });
    }

    void CheckEffect(const std::string& group, const char* key, int32_t id) {
        if (haveEffects_ && id != 0 && !effects_.IsDefined(id))
            Report(kProjectiles, group, Format("%s %d names no type in %s", key, id, kEffects));
    }

    void CheckProjectileTypes() {
        if (!haveProjectiles_) return;
        projectiles_.Types().ForEachDefined([&](int64_t id, const IGAME::ProjectileType& t) {
            const std::string& group = projectiles_.Types().GroupOf(id);
            CheckEffect(group, "HitPFX", t.hitPfx);
            CheckEffect(group, "GroundHitPFX", t.groundHitPfx);
            CheckEffect(group, "WaterHitPFX", t.waterHitPfx);
            CheckEffect(group, "LaunchPFX", t.launchPfx);
            if (t.trail) CheckEffect(group, "TrailPFX", t.trailPfx);
            if (t.split) {
                CheckEffect(group, "SplitPFX", t.splitPfx);
                if (!projectiles_.IsDefined(t.splitId))
                    Report(kProjectiles, group,
                           Format("SplitID %d names no type in %s", t.splitId, kProjectiles));
            }
        });
    }

    bool IsMissionFile(const char* name) const { return missionFiles_.count(name) != 0; }

    void CheckCampaigns() {
        if (!haveIndex_) return;
        const struct {
            const char* key;
            const I3D::Text1024& value;
        } starts[] = {{"FirstMissionPA", missions_.firstMissionPA},
                      {"FirstMissionIS", missions_.firstMissionIS}};
        for (const auto& s : starts)
            if (!IsMissionFile(s.value.c_str()))
                Report(kMissionIndex, "Game",
                       s.value.empty()
                           ? Format("%s is missing", s.key)
                           : Format("%s %s names no mission file", s.key, s.value.c_str()));
    }

    void CheckMission(const Mission& m) {
        std::string file = "Missions\\" + m.fileName.str();
        if (!m.next.empty() && !IsMissionFile(m.next.c_str()))
            Report(file, "Properties", Format("Next %s names no mission file", m.next.c_str()));
        CheckObjects(m, file);
        CheckDecals(m, file);
        CheckGoals(m, file);
        CheckEvents(m, file);
        CheckStory(m, file);
        if (m.airfields.Count() > 0 && haveTanks_)
            for (int id : kAirfieldTypes)
                if (!tanks_.IsDefined(id))
                    Report(file, m.airfields[0]->name.str(),
                           Format("airfields need unit type %d, which %s does not define", id,
                                  kTanks));
    }

    void CheckObjects(const Mission& m, const std::string& file) {
        if (!haveTanks_) return;
        for (const IGAME::MissionObject& o : m.objects) {
            if (o.kind != IGAME::kMissionObjectTank) continue;
            if (!tanks_.IsDefined(o.type))
                Report(file, o.name.str(),
                       Format("Type %d names no unit type in %s", o.type, kTanks));
            else if (const I3D::Text1024& model = tanks_.Get(o.type).model;
                     model.empty() || model == "Models\\")
                Report(
                    file, o.name.str(),
                    Format("Type %d has no Model in %s, so it cannot be placed", o.type, kTanks));
        }
    }

    void CheckDecals(const Mission& m, const std::string& file) {
        if (!haveDecals_) return;
        for (const IGAME::MissionDecal* d : m.decals)
            if (!decals_.IsDefined(d->id))
                Report(file, d->name.str(),
                       Format("id %d names no entry of %s (it has %lld)", d->id, kDecals,
                              (long long)decals_.Count()));
    }

    bool NamesObject(const Mission& m, const I3D::Text1024& name) const {
        for (const IGAME::MissionObject& o : m.objects)
            if (I3D::EqualsNoCase(o.name.view(), name.view())) return true;
        return false;
    }
    bool NamesStoryItem(const Mission& m, const I3D::Text1024& name) const {
        for (const IGAME::StoryItem* s : m.storyItems)
            if (I3D::EqualsNoCase(s->name.view(), name.view())) return true;
        return false;
    }

    void CheckGoals(const Mission& m, const std::string& file) {
        for (const IGAME::MissionGoal* g : m.goals) {
            for (const I3D::Text1024& param : g->params) {
                bool found = false;
                for (const IGAME::MissionGoal* other : m.goals)
                    found = found || I3D::EqualsNoCase(other->name.view(), param.view());
                if (!found)
                    Report(file, g->name.str(),
                           Format("parameter %s names no goal", param.c_str()));
            }
            bool namesUnit = g->type == IGAME::GoalDestroy || g->type == IGAME::GoalPos;
            if (namesUnit && !NamesObject(m, g->object))
                Report(file, g->name.str(),
                       Format("Object %s names no unit of the mission", g->object.c_str()));
            if (g->type == IGAME::GoalStory && !g->object.empty() && !NamesStoryItem(m, g->object))
                Report(file, g->name.str(),
                       Format("Object %s names no story item", g->object.c_str()));
        }
        CheckGoalCycles(m, file);
    }

    // Every goal from which its own sub-goals lead back to it.
    void CheckGoalCycles(const Mission& m, const std::string& file) {
        for (const IGAME::MissionGoal* g : m.goals) {
            std::set<const IGAME::MissionGoal*> seen;
            std::vector<const IGAME::MissionGoal*> open(g->subGoals.begin(), g->subGoals.end());
            bool cycle = false;
            while (!open.empty() && !cycle) {
                const IGAME::MissionGoal* next = open.back();
                open.pop_back();
                if (next == g) cycle = true;
                if (!seen.insert(next).second) continue;
                open.insert(open.end(), next->subGoals.begin(), next->subGoals.end());
            }
            if (cycle) Report(file, g->name.str(), "goal contains itself through its parameters");
        }
    }

    void CheckEvents(const Mission& m, const std::string& file) {
        for (const IGAME::MissionEvent* e : m.events) {
            if (!m.FindGoal(e->trigger.c_str()))
                Report(file, e->name.str(),
                       Format("Trigger %s names no goal (names must match exactly)",
                              e->trigger.c_str()));
            bool known = false;
            for (const char* command : kCommands)
                known = known || I3D::EqualsNoCase(e->action.c_str(), command);
            if (!known)
                Report(file, e->name.str(), Format("Action %s is no command", e->action.c_str()));
        }
    }

    void CheckStory(const Mission& m, const std::string& file) {
        for (const IGAME::StoryItem* s : m.storyItems)
            if (!s->next.empty() && m.FindStoryItem(s->next.c_str()) < 0)
                Report(file, s->name.str(),
                       Format("Next %s names no story item (names must match exactly)",
                              s->next.c_str()));
    }

    std::string folder_;
    std::vector<Finding> findings_;
    IGAME::TankLibrary tanks_;
    IGAME::ProjectileLibrary projectiles_;
    I3D::ParticleEffectLibrary effects_;
    IGAME::DecalLibrary decals_{InData(kDecals)};
    IGAME::MissionLib missions_;
    std::set<std::string> missionFiles_;
    bool haveTanks_ = false, haveProjectiles_ = false, haveEffects_ = false, haveDecals_ = false;
    bool haveIndex_ = false;
};

}  // namespace

std::string Finding::Line() const {
    if (group.empty()) return file + ": " + message;
    return file + ": [" + group + "] " + message;
}

std::vector<Finding> CheckDataFolder(const std::string& dataFolder) {
    return Checker(dataFolder.empty() ? "." : dataFolder).Run();
}

}  // namespace KXCHECK
