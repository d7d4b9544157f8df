#pragma once
// The in-memory records of one mission file. The mission library reads them
// once at start-up and the game reads them directly; every text is a
// 1024-byte field that cuts longer values at 1023 characters.

#include <cstdint>

#include "engine/core/fixed_text.h"
#include "engine/core/growable_array.h"
#include "game/missions/decal_library.h"

class IDirect3DTexture8;

namespace IGAME {

// MissionObject::kind of a unit.
constexpr int32_t kMissionObjectTank = 1;

// A unit to place at mission start.
struct MissionObject {
    int32_t kind = 0;
    int32_t type = 0;
    int32_t owner = 0;
    float x = 0;
    float z = 0;
    float angle = 0;
    float maxSpeed = 10000.0f;
    I3D::Text1024 name;
    I3D::Text1024 target;
    int32_t ai = 0;
    float targetX = 0;
    float targetZ = 0;
    bool commandable = true;
    bool highlight = false;
};

// A straight terrain strip; id is the way type.
struct MissionWay {
    int32_t id = 0;
    float pos1X = 0, pos1Z = 0, pos2X = 0, pos2Z = 0;
    I3D::Text1024 name;
};

// A triangle of ground points; id is the region type.
struct MissionTerrainDsc {
    int32_t id = 0;
    float pos1X = 0, pos1Z = 0, pos2X = 0, pos2Z = 0, pos3X = 0, pos3Z = 0;
    I3D::Text1024 name;
};

struct AirfieldStock {
    int32_t side = 0;
    float value = 200.0f;
    bool operator==(const AirfieldStock&) const = default;
};

// owner, lastLaunch and stock change during play (mission rules).
struct MissionAirfield {
    I3D::Text1024 name;
    float posX = 0, posZ = 0;
    int32_t owner = -1;
    float lastLaunch = -1000.0f;
    I3D::GrowableArray<AirfieldStock> stock;
};

// A decal placed by a mission, bound to its decal library entry.
struct MissionDecal {
    MissionDecal() = default;
    MissionDecal(const MissionDecal&) = delete;
    MissionDecal& operator=(const MissionDecal&) = delete;
    // The record holds a reference on its texture and gives it back.
    ~MissionDecal();

    IDirect3DTexture8* texture = nullptr;  // loaded at the first stamp, kept
    I3D::Text1024 name;
    float posX = 0, posZ = 0;
    int32_t id = 0;
    const DecalType* type = nullptr;  // never null once loaded
};

// An event sends action as a command while its trigger goal is complete.
struct MissionEvent {
    I3D::Text1024 name;
    I3D::Text1024 trigger;
    I3D::Text1024 action;
};

enum GoalType : int32_t {
    GoalNone = -1,
    GoalDestroy = 1,
    GoalAnd = 2,
    GoalOr = 3,
    GoalDestroyAll = 4,
    GoalTrue = 5,
    GoalFalse = 6,
    GoalTime = 7,
    GoalPos = 8,
    GoalStory = 9,
};

// subGoals are the goals that params name. They may form cycles (a goal can
// name itself or a goal that names it back): evaluation must guard.
struct MissionGoal {
    int32_t type = GoalNone;
    int32_t owner = -1;
    I3D::GrowableArray<I3D::Text1024> params;
    I3D::GrowableArray<MissionGoal*> subGoals;
    I3D::Text1024 name;
    I3D::Text1024 object;
    float value = 0;
    float x1 = 0, x2 = 0, z1 = 0, z2 = 0;
};

// One step of the mission's news story.
struct StoryItem {
    int32_t bumperId = 0;
    int32_t tickerStyle = 0;
    bool render = true;
    I3D::Text1024 next;
    I3D::Text1024 newsTicker;
    I3D::Text1024 name;
    I3D::Text1024 topic;  // line breaks decoded
    I3D::Text1024 text;   // line breaks decoded
    float timeDelta = 0;
    float camera[6] = {0, 0, 0, 0, 0, 0};
};

// One mission file. It owns every record it lists.
class Mission {
  public:
    Mission() = default;
    ~Mission();
    Mission(const Mission&) = delete;
    Mission& operator=(const Mission&) = delete;

    // Index of the first story item named exactly name, or -1.
    int32_t FindStoryItem(const char* name) const;
    // The first goal named exactly name, or null.
    MissionGoal* FindGoal(const char* name) const;

    I3D::Text1024 name;
    I3D::Text1024 fileName;
    I3D::Text1024 next;
    I3D::Text1024 orders;
    I3D::GrowableArray<MissionObject> objects;
    I3D::GrowableArray<MissionWay> ways;
    I3D::GrowableArray<MissionTerrainDsc> terrainDscs;
    I3D::GrowableArray<MissionAirfield*> airfields;
    I3D::GrowableArray<MissionDecal*> decals;
    I3D::GrowableArray<MissionGoal*> goals;
    I3D::GrowableArray<MissionEvent*> events;
    I3D::GrowableArray<StoryItem*> storyItems;
    MissionGoal* mainGoal = nullptr;
    MissionGoal* mainGoalEnemy = nullptr;
    int32_t nextId = 0;
    int32_t seed = 0;
    int32_t side = 2;  // "Israel" gives 1; anything else, or no key, 2
    float initialCameraPos[3] = {0, 0, 0};
    float initialCameraAngle[3] = {0, 0, 0};
};

}  // namespace IGAME
