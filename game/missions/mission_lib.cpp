/*
 * Loads the mission files of a folder into Mission records and finds missions, story items and
 * goals by name. Create reads the index file and then sends each other INI file through
 * ReadMission to ReadMissionGroups, which builds one mission by passing its groups to ReadGroup.
 * Goals are linked to their sub-goals only after the last group, since a goal may name one that
 * comes later in the file. The library owns its missions, and each mission owns the records it
 * holds by pointer. A step number travels by reference through these calls so that an error text
 * can tell how far loading had come.
 */
#include "game/missions/mission_lib.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/data_path.h"
#include "engine/core/exceptions.h"
#include "engine/core/ini_loader.h"
#include "engine/core/step_guard.h"
#include "engine/core/text_format.h"
#include "game/missions/mission_groups.h"

namespace IGAME {
namespace {

// Mission coordinates drive loop lengths and grid cells later on; a value
// that is not finite or lies absurdly far outside the world is refused here.
constexpr float kCoordinateLimit = 1000000.0f;

// The limit itself still passes, with either sign. The finite test is needed because a NaN
// compares false with everything and would slip through the range test.
bool Plausible(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v) || std::fabs(v) > kCoordinateLimit) return false;
    return true;
}

void CheckCoordinates(bool plausible, const char* group, const char* path) {
    if (!plausible)
        IEX::ThrowText("MissionLib::Create: invalid coordinates in group %s of %s", group, path);
}

enum class GroupKind { None, Object, Way, Airfield, Decal, TerrainDsc, Event, Goal, StoryItem };

GroupKind KindOf(const char* groupType) {
    static const struct {
        const char* name;
        GroupKind kind;
    } kKinds[] = {{"Object", GroupKind::Object},
                  {"Way", GroupKind::Way},
                  {"Airfield", GroupKind::Airfield},
                  {"Decal", GroupKind::Decal},
                  {"TerrainDsc", GroupKind::TerrainDsc},
                  {"Event", GroupKind::Event},
                  {"Goal", GroupKind::Goal},
                  {"StoryItem", GroupKind::StoryItem}};
    // A group without a GroupType key ends here; like one with an unknown type, it adds no record.
    if (!groupType) return GroupKind::None;
    for (const auto& k : kKinds)
        if (I3D::EqualsNoCase(groupType, k.name)) return k.kind;
    return GroupKind::None;
}

// Matches each parameter with a goal's name, ignoring letter case; among goals of the same name
// the first in the file is taken. A parameter that names no goal adds nothing, so subGoals can be
// shorter than params and the two must not be indexed together. A goal may reach itself through
// these links, so code that follows them has to cope with cycles. The pointers are borrowed from
// mission.goals.
void ResolveSubGoals(Mission& mission) {
    for (MissionGoal* goal : mission.goals) {
        for (const I3D::Text1024& param : goal->params) {
            for (MissionGoal* candidate : mission.goals) {
                if (I3D::EqualsNoCase(candidate->name.view(), param.view())) {
                    goal->subGoals.Append(candidate);
                    break;
                }
            }
        }
    }
}

}  // namespace

MissionLib::~MissionLib() {
    for (Mission* mission : missions) delete mission;
}

void MissionLib::Create(const char* folder) {
    IEX::Stepped("MissionLib::Create#%d", [&](int& step) {
        step = 1;
        IniLoader index(I3D::Format("%s\\Missions.ini", folder).c_str());
        firstMissionPA = index.GetValue("Game", "FirstMissionPA");
        firstMissionIS = index.GetValue("Game", "FirstMissionIS");
        // Missions are appended in the order the folder is listed, and that position is the index
        // GetMissionNum returns.
        for (const std::string& fileName : I3D::ListDataFiles(folder, ".ini")) {
            step = 2;
            // The index file lies in the same folder and would otherwise be read as a mission.
            if (I3D::EqualsNoCase(fileName, "Missions.ini")) continue;
            ReadMission(folder, fileName.c_str(), step);
        }
        step = 18;
    });
}

void MissionLib::AddMissionFile(const char* folder, const char* fileName) {
    IEX::Stepped("MissionLib::Create#%d", [&](int& step) { ReadMission(folder, fileName, step); });
}

// Takes groups that are already read; path serves only to name the source in error texts.
void MissionLib::AddMissionText(const IniLoader& ini, const char* fileName, const char* path) {
    IEX::Stepped("MissionLib::Create#%d", [&](int& step) {
        step = 3;
        ReadMissionGroups(ini, fileName, path, step);
    });
}

void MissionLib::ReadMission(const char* folder, const char* fileName, int& step) {
    std::string path = I3D::Format("%s\\%s", folder, fileName);
    step = 3;
    IniLoader ini(path.c_str());
    ReadMissionGroups(ini, fileName, path.c_str(), step);
}

void MissionLib::ReadMissionGroups(const IniLoader& ini, const char* fileName, const char* path,
                                   int& step) {
    // Held by a smart pointer while the groups are read, so an error in one of them frees the
    // partly built mission.
    auto mission = std::make_unique<Mission>();
    mission->fileName = fileName;
    for (int32_t g = 0; g < ini.GetGroupCount(); ++g) {
        step = 4;
        ReadGroup(ini, g, *mission, path, step);
    }
    step = 13;
    ResolveSubGoals(*mission);
    // Ownership passes to the library ahead of the main goal check, so the mission is freed with
    // the library even when that check raises.
    Mission* added = mission.release();
    missions.Append(added);
    step = 14;
    if (!added->mainGoal) IEX::ThrowText("MissionLib::Create: Mission has no main goal: %s", path);
    step = 15;
}

void MissionLib::ReadGroup(const IniLoader& ini, int32_t g, Mission& mission, const char* path,
                           int& step) {
    const char* groupName = ini.GetGroupName(g);
    if (!groupName) groupName = "";
    // Recognised by the group's name, not by its GroupType, and therefore handled apart from the
    // switch.
    if (I3D::EqualsNoCase(groupName, "Properties")) ApplyMissionProperties(ini, g, mission);

    switch (KindOf(ini.GetValue(g, "GroupType"))) {
        case GroupKind::Object: {
            step = 5;
            MissionObject object = ReadMissionObject(ini, g);
            CheckCoordinates(Plausible({object.x, object.z, object.targetX, object.targetZ}),
                             groupName, path);
            // Tested before appending, so a mission may hold exactly kMaxMissionObjects; the next
            // object is refused and reported as number kMaxMissionObjects + 1.
            if (mission.objects.Count() >= kMaxMissionObjects)
                IEX::ThrowText(
                    "MissionLib::Create: too many objects in %s (group %s is number "
                    "%d; a mission holds at most %d)",
                    path, groupName, kMaxMissionObjects + 1, kMaxMissionObjects);
            mission.objects.Append(std::move(object));
            break;
        }
        case GroupKind::Way: {
            step = 6;
            MissionWay way = ReadMissionWay(ini, g);
            CheckCoordinates(Plausible({way.pos1X, way.pos1Z, way.pos2X, way.pos2Z}), groupName,
                             path);
            mission.ways.Append(std::move(way));
            break;
        }
        case GroupKind::Airfield: {
            step = 7;
            // The record stays with the smart pointer until its coordinates have passed, and only
            // then goes to the mission.
            auto airfield = std::make_unique<MissionAirfield>();
            ReadMissionAirfield(ini, g, *airfield);
            CheckCoordinates(Plausible({airfield->posX, airfield->posZ}), groupName, path);
            mission.airfields.Append(airfield.release());
            break;
        }
        case GroupKind::Decal: {
            step = 8;
            auto decal = std::make_unique<MissionDecal>();
            ReadMissionDecal(ini, g, *decal);
            CheckCoordinates(Plausible({decal->posX, decal->posZ}), groupName, path);
            DecalLibrary& library = decalLibrary_ ? *decalLibrary_ : DecalLibrary::Process();
            // Keeps the address of the library's entry, so the decal library must outlive the
            // mission. An id without an entry gets the shared default type.
            decal->type = &library.Bind(decal->id);
            mission.decals.Append(decal.release());
            break;
        }
        case GroupKind::TerrainDsc: {
            step = 9;
            MissionTerrainDsc dsc = ReadMissionTerrainDsc(ini, g);
            CheckCoordinates(
                Plausible({dsc.pos1X, dsc.pos1Z, dsc.pos2X, dsc.pos2Z, dsc.pos3X, dsc.pos3Z}),
                groupName, path);
            mission.terrainDscs.Append(std::move(dsc));
            break;
        }
        case GroupKind::Event: {
            step = 10;
            auto event = std::make_unique<MissionEvent>();
            ReadMissionEvent(ini, g, *event);
            // File order is kept because events are later checked in that order.
            mission.events.Append(event.release());
            break;
        }
        case GroupKind::Goal: {
            step = 11;
            auto goal = std::make_unique<MissionGoal>();
            ReadMissionGoal(ini, g, *goal);
            // Catches a missing GoalType as well as an unknown word.
            if (goal->type == GoalNone) IEX::ThrowText("MissionLib::Create: no goal type found");
            MissionGoal* added = goal.release();
            mission.goals.Append(added);
            // If the name occurs twice, the later goal becomes the main goal. Only this one is
            // required; a mission may lack "MainGoalEnemy".
            if (added->name == "MainGoal") mission.mainGoal = added;
            if (added->name == "MainGoalEnemy") mission.mainGoalEnemy = added;
            break;
        }
        case GroupKind::StoryItem: {
            step = 12;
            auto item = std::make_unique<StoryItem>();
            ReadStoryItem(ini, g, *item);
            mission.storyItems.Append(item.release());
            break;
        }
        case GroupKind::None:
            break;
    }
}

// An exact match anywhere in the list wins over one that differs in letter case, so "a.ini" is
// found even if "A.ini" is listed before it. A null name counts as empty.
int32_t MissionLib::GetMissionNum(const char* fileName) const {
    const char* name = fileName ? fileName : "";
    for (int32_t i = 0; i < missions.Count(); ++i)
        if (missions[i]->fileName == name) return i;
    // Data from a case-insensitive file system: the first listed file whose
    // name differs only in letter case.
    for (int32_t i = 0; i < missions.Count(); ++i)
        if (I3D::EqualsNoCase(missions[i]->fileName.view(), name)) return i;
    // An empty name is a campaign start the index does not name.
    if (!*name)
        IEX::ThrowText(
            "MissionLib::GetMissionNum: Mission not found:  (Missions\\Missions.ini "
            "names no first mission for this campaign)");
    IEX::ThrowText("MissionLib::GetMissionNum: Mission not found: %s", name);
}

// Sub-goal links, the two main goal pointers and decal types are borrowed and are not deleted
// here.
Mission::~Mission() {
    for (MissionAirfield* a : airfields) delete a;
    for (MissionDecal* d : decals) delete d;
    for (MissionGoal* g : goals) delete g;
    for (MissionEvent* e : events) delete e;
    for (StoryItem* s : storyItems) delete s;
}

// Letter case must match, unlike in the linking of sub-goals. The first match is returned, or -1
// when there is none.
int32_t Mission::FindStoryItem(const char* name) const {
    std::string_view wanted = name ? name : "";
    for (int32_t i = 0; i < storyItems.Count(); ++i)
        if (storyItems[i]->name.view() == wanted) return i;
    return -1;
}

// Also compares exactly; the goal returned still belongs to the mission.
MissionGoal* Mission::FindGoal(const char* name) const {
    std::string_view wanted = name ? name : "";
    for (MissionGoal* goal : goals)
        if (goal->name.view() == wanted) return goal;
    return nullptr;
}

}  // namespace IGAME
