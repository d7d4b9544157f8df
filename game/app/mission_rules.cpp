/*
 * Starts missions and then keeps their rules: events, goals and airfields. LoadMission builds the
 * world from the mission data, spawns its objects and only then sets the running state through
 * host_. After that, CheckEvents evaluates goal trees at intervals and sends the actions of met
 * triggers to host_ as commands, while UpdateAirfields changes owners and launches reinforcements.
 * A command may start another mission in the middle of a check, and startCount_ is the shared sign
 * by which the check notices this.
 */
#include "game/app/mission_rules.h"

#include <unordered_map>

#include "engine/core/exceptions.h"
#include "engine/core/random.h"
#include "engine/core/step_guard.h"
#include "engine/core/text_format.h"

namespace KX {

using IGAME::MissionGoal;

// ------------------------------------------------------------ mission start

IGAME::Mission* MissionRules::Current() const {
    // The fallback is null, which LoadMission treats as an error and the regular checks treat as
    // nothing to do.
    return missions_.missions.CheckedGet(missions_.current, nullptr);
}

// The order matters: objects need the terrain for their height, and the state and start time are
// set only when everything stands. The step number tells a failure report how far the start had
// come.
void MissionRules::LoadMission() {
    IEX::Stepped("Game::LoadMission#%d", [&](int& step) {
        const IGAME::Mission* current = Current();
        if (!current) throw IEX::TextException("Game::LoadMission: no current mission");
        const IGAME::Mission& mission = *current;
        step = 1;
        host_.PlayMusic("Music\\Song 2.wav");
        host_.ShowProgress("World");
        BuildWorld(mission, step);
        step = 3;
        SpawnObjects(mission);
        host_.SetState(kStateMissionRunning);
        missionStart_ = host_.Now();
        // Lets RunEvents recognise a new start even though the state is running again.
        ++startCount_;
        step = 4;
        host_.SetStoryItem("MainStory");
        step = 5;
        if (!mission.orders.empty()) host_.OpenOrders();
    });
}

// Airfields and decals go in as pointers to the mission's own records, so the mission data must
// stay alive as long as they are used.
IGAME::WorldDesc MissionRules::MakeWorldDesc(const IGAME::Mission& mission) {
    IGAME::WorldDesc desc;
    desc.renderContext = host_.WorldRenderContext();
    desc.sound = host_.WorldSound();
    desc.seed = mission.seed;
    for (const IGAME::MissionWay& way : mission.ways) desc.ways.Append(way);
    for (const IGAME::MissionTerrainDsc& dsc : mission.terrainDscs) desc.terrainDescs.Append(dsc);
    for (IGAME::MissionAirfield* airfield : mission.airfields) desc.airfields.Append(airfield);
    for (IGAME::MissionDecal* decal : mission.decals) desc.decals.Append(decal);
    return desc;
}

void MissionRules::BuildWorld(const IGAME::Mission& mission, int& step) {
    step = 100;
    const IGAME::WorldDesc desc = MakeWorldDesc(mission);
    step = 2;
    world_.Create(desc);
    const float* p = mission.initialCameraPos;
    const float* a = mission.initialCameraAngle;
    world_.PlaceCamera({p[0], p[1], p[2]}, {a[0], a[1], a[2]});
}

void MissionRules::SpawnObjects(const IGAME::Mission& mission) {
    const int32_t count = mission.objects.Count();
    for (int32_t i = 0; i < count; ++i) {
        const IGAME::MissionObject& object = mission.objects[i];
        // One progress text per object, matching the object count that Game::LoadMission adds to
        // the loading bar's expected steps.
        host_.ShowProgress(I3D::Format("Mission Object %d of %d", i + 1, count).c_str());
        IGAME::SpawnRequest request;
        request.kind = object.kind;
        request.type = object.type;
        request.owner = object.owner;
        request.order = object.ai;
        request.commandable = object.commandable;
        request.highlight = object.highlight;
        // The data gives only x and z. The height comes from the terrain, so the world must have
        // been created first.
        request.position = {object.x, world_.Terrain().GetHeight(object.x, object.z), object.z};
        request.heading = object.angle;
        request.targetX = object.targetX;
        request.targetZ = object.targetZ;
        request.maxSpeed = object.maxSpeed;
        request.name = object.name;
        world_.Spawn().ISpawn(request);
    }
}

// ------------------------------------------------------------ events

void MissionRules::CheckEvents() {
    if (host_.State() != kStateMissionRunning) return;
    const float now = host_.Now();
    // Written as a negation, so a check runs only when strictly more than the interval has passed.
    if (!(now - lastEventCheck_ > kEventInterval)) return;
    lastEventCheck_ = now;
    IEX::Stepped("Game::CheckEvents#%d", [&](int& step) { RunEvents(step); });
}

// False when an action ended the check.
bool MissionRules::RunEvents(int& step) {
    step = 1;
    const IGAME::Mission* mission = Current();
    if (!mission) return true;
    // Remembered to compare after each command, see below.
    const uint32_t startCount = startCount_;
    for (int32_t i = 0; i < mission->events.Count(); ++i) {
        const IGAME::MissionEvent& event = *mission->events[i];
        step = 2;
        const MissionGoal* trigger = mission->FindGoal(event.trigger.c_str());
        // An event with an unknown trigger is skipped. Events carry no mark of having fired, so an
        // action that leaves the mission running is sent again at each check while its trigger
        // holds.
        if (!trigger || !GoalComplete(*trigger)) continue;
        step = 3;
        host_.Command(event.action.c_str());
        step = 5;
        // The command may have ended the mission or loaded one, and then the mission pointer and
        // the loop no longer fit. The state alone does not show this, because a repeated mission
        // is running again by now.
        if (host_.State() != kStateMissionRunning || startCount_ != startCount) return false;
    }
    return true;
}

// ------------------------------------------------------------ goals

// Each goal is evaluated once per question: a goal met again while it is
// still being evaluated (a cycle in the data) counts as not complete, and a
// goal shared by several parents is not evaluated again.
struct MissionRules::GoalEvaluation {
    enum Mark { Evaluating, Complete, Incomplete };
    std::unordered_map<const MissionGoal*, Mark> marks;
};

bool MissionRules::GoalComplete(const MissionGoal& goal) const {
    GoalEvaluation evaluation;
    return Evaluate(goal, evaluation);
}

bool MissionRules::Evaluate(const MissionGoal& goal, GoalEvaluation& evaluation) const {
    // The goal is marked as Evaluating before its sub-goals are visited. Meeting it again finds
    // that mark, which is not Complete, and so a cycle ends instead of recursing forever.
    auto [mark, fresh] = evaluation.marks.try_emplace(&goal, GoalEvaluation::Evaluating);
    if (!fresh) return mark->second == GoalEvaluation::Complete;

    bool complete = false;
    if (goal.type == IGAME::GoalAnd || goal.type == IGAME::GoalOr) {
        // Every sub-goal is evaluated, as the data may rely on it.
        int32_t met = 0;
        for (const MissionGoal* sub : goal.subGoals)
            if (sub && Evaluate(*sub, evaluation)) ++met;
        // With two of three sub-goals met, And fails (2 against 3) and Or succeeds. Without
        // sub-goals And is complete and Or is not. A null entry counts in the total but is not
        // met, so it keeps an And from completing.
        complete = goal.type == IGAME::GoalAnd ? met == goal.subGoals.Count() : met > 0;
    } else {
        complete = LeafGoalComplete(goal);
    }
    // The map may have grown during the sub-goals: look the entry up again.
    evaluation.marks[&goal] = complete ? GoalEvaluation::Complete : GoalEvaluation::Incomplete;
    return complete;
}

bool MissionRules::LeafGoalComplete(const MissionGoal& goal) const {
    switch (goal.type) {
        case IGAME::GoalDestroy:
            // Complete whenever no unit has this name, whether it was destroyed or did not exist
            // in the first place.
            return world_.FindUnitByName(goal.object.c_str()) == nullptr;
        case IGAME::GoalDestroyAll:
            return world_.CountUnitsOfSide(goal.owner) == 0;
        case IGAME::GoalTrue:
            return true;
        case IGAME::GoalFalse:
            return false;
        case IGAME::GoalTime:
            // With a start at 10 and a value of 60, the goal is complete once the time has passed
            // 70.
            return missionStart_ + goal.value < host_.Now();
        case IGAME::GoalPos: {
            const IGAME::Tank* unit = world_.FindUnitByName(goal.object.c_str());
            if (!unit) return false;
            const I3D::Vector3& p = unit->GetPos();
            // The bounds are exclusive, and x1 and z1 must be the smaller values, or no position
            // can match.
            return goal.x1 < p.x && p.x < goal.x2 && goal.z1 < p.z && p.z < goal.z2;
        }
        case IGAME::GoalStory: {
            const IGAME::StoryItem* playing = host_.PlayingStoryItem();
            if (playing) return I3D::EqualsNoCase(playing->name.c_str(), goal.object.c_str());
            // With no story playing, an empty name is a match, so a goal can wait for the story to
            // end.
            return goal.object.empty();
        }
        default:
            throw IEX::TextException("Game::GoalComplete: invalid mission goal type");
    }
}

// ------------------------------------------------------------ airfields

void MissionRules::UpdateAirfields() {
    IGAME::Mission* mission = Current();
    if (!mission || !world_.IsCreated()) return;
    for (IGAME::MissionAirfield* airfield : mission->airfields) {
        if (!airfield) continue;
        // Capture comes first, so a new owner can launch in the same pass.
        CaptureAirfield(*airfield);
        for (int32_t side : {2, 3}) LaunchReinforcement(*airfield, side, mission->side);
    }
}

void MissionRules::CaptureAirfield(IGAME::MissionAirfield& airfield) {
    const float x1 = airfield.posX - kAirfieldHalfWidth, x2 = airfield.posX + kAirfieldHalfWidth;
    const float z1 = airfield.posZ - kAirfieldHalfDepth, z2 = airfield.posZ + kAirfieldHalfDepth;
    const int32_t side2 = world_.CountUnitsInRect(2, x1, z1, x2, z2);
    const int32_t side3 = world_.CountUnitsInRect(3, x1, z1, x2, z2);
    // Ownership changes only when one side stands alone in the rectangle. With two units against
    // one, or with nobody there, the owner stays.
    if (side2 > 0 && side3 == 0) airfield.owner = 2;
    if (side3 > 0 && side2 == 0) airfield.owner = 3;
}

void MissionRules::LaunchReinforcement(IGAME::MissionAirfield& airfield, int32_t side,
                                       int32_t missionSide) {
    if (airfield.owner != side) return;
    const float now = host_.Now();
    // Growth fills the new entries with the initial stock.
    IGAME::AirfieldStock& stock = airfield.stock[side];
    // Needs enough stock for this side and strictly more than the interval since the last launch.
    // lastLaunch belongs to the airfield and not to the side, so a change of owner does not
    // shorten the wait.
    if (!(stock.value >= kLaunchCost) || !(now - airfield.lastLaunch > kLaunchInterval)) return;
    stock.value -= kLaunchCost;
    airfield.lastLaunch = now;

    IGAME::SpawnRequest request;
    request.kind = IGAME::SpawnUnit;
    // On missions of side 1, side 2 gets type 3500 and side 3 gets type 500. On other missions it
    // is the reverse.
    const bool heavy = (missionSide == 1 && side == 2) || (missionSide != 1 && side == 3);
    request.type = heavy ? 3500 : 500;
    request.owner = side;
    request.order = IGAME::SpawnOrderFlyTo;
    request.commandable = false;
    request.highlight = false;
    // Starts at the low x edge of the world at height 30, level in z with the centre of the target
    // area.
    request.position = {-0.5f * world_.WorldSize(), 30.0f, airfield.posZ - 22.5f};
    request.heading = 1.5707964f;
    // For a non-negative random number this gives -50 to 50, which the factor 0.01 turns into an
    // offset of at most half a unit. A value of 150 leaves 49, then -1, and so shifts the target
    // by -0.01.
    const int r1 = I3D::Random() % 101 - 50;
    const int r2 = I3D::Random() % 101 - 50;
    request.targetX = airfield.posX + 112.0f + float(r1) * 0.01f;
    request.targetZ = airfield.posZ - 22.5f + float(r2) * 0.01f;
    request.maxSpeed = 10000.0f;
    world_.Spawn().ISpawn(request);
}

}  // namespace KX
