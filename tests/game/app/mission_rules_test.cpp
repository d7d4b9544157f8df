// The mission rules on a real world built from mission files: the mission
// start, every goal kind, the event check's pace and its end at a mission
// switch, airfield capture and reinforcement flights.

#include "game/app/mission_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/exceptions.h"
#include "engine/core/random.h"
#include "game/app/support/rules_fixture.h"

namespace {

using korvex_test::RulesFixture;

// A goal that is complete from the start. Events in the missions below name it as their trigger
// when their action should be sent at the first check that runs.
constexpr const char* kMainGoal = "[MainGoal]\nGroupType=Goal\nGoalType=true\n";

// Builds one unit section. There is no height key, because the start takes y from the terrain
// under x and z. The extra text lands in the same section, so it must be whole "Key=value\n"
// lines, such as "AI=1\n".
std::string Unit(const char* name, int type, int owner, float x, float z,
                 const std::string& extra = "") {
    return "[" + std::string(name) +
           "]\nGroupType=Object\nObjectType=Tank\nType=" + std::to_string(type) +
           "\nOwner=" + std::to_string(owner) + "\nx=" + std::to_string(x) +
           "\nz=" + std::to_string(z) + "\n" + extra;
}

// The extra text continues the goal's own section: Param1 and Param2 name other goals, Object
// names a unit or a story item, and Value, Owner and x1 to z2 are the figures to compare with.
std::string GoalGroup(const char* name, const char* type, const std::string& extra = "") {
    return "[" + std::string(name) + "]\nGroupType=Goal\nGoalType=" + type + "\n" + extra;
}

// The trigger is the name of a goal and the action is the command text the host receives once that
// goal is complete.
std::string Event(const char* name, const char* trigger, const char* action) {
    return "[" + std::string(name) + "]\nGroupType=Event\nTrigger=" + trigger +
           "\nAction=" + action + "\n";
}

// Turns a failure into its text so that it can be compared. Exceptions of other types are let
// through and fail the test, which is how a std::exception that was not converted by the rules
// shows up. "no error" makes a missing failure readable.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const IEX::TextException& e) {
        return e.Text();
    }
    return "no error";
}

// ------------------------------------------------------------ mission start

class MissionStart : public RulesFixture, public ::testing::Test {};

TEST_F(MissionStart, BuildsTheWorldPlacesCameraAndUnitsThenStartsStoryAndOrders) {
    ReadMissions(
        {{"m1.ini",
          "[Properties]\nSeed=5\nOrders=Hold the bridge\n"
          "InitialCameraPosX=100\nInitialCameraPosY=150\nInitialCameraPosZ=-200\n"
          "InitialCameraAngleX=0.7\nInitialCameraAngleY=0.3\n"
          "[road]\nGroupType=Way\nID=1\nPos1X=-700\nPos1Z=-650\nPos2X=700\nPos2Z=-650\n"
          "[lake]\nGroupType=TerrainDsc\nID=5\nPos1X=450\nPos1Z=450\nPos2X=1000\n"
          "Pos2Z=450\nPos3X=1000\nPos3Z=1000\n"
          "[field]\nGroupType=Airfield\nPosX=300\nPosZ=-300\n" +
              Unit("alpha", 1, 2, 100, -100,
                   "Angle=1.5\nMaxSpeed=7\nAI=1\nTargetX=150\nTargetZ=-100\n") +
              Unit("bravo", 2, 3, -200, 50, "Commandable=false\nHighlight=true\n") + kMainGoal}});
    // A clock that is not at zero, so that the mission's start time can be told from a default
    // value.
    host.now = 12.5f;
    rules.LoadMission();

    // The whole order counts, not just the set of calls. The state changes to 2 after the last
    // unit is placed, so a failed start leaves the old state, and the orders menu opens after the
    // story has begun.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{
                  "music Music\\Song 2.wav", "progress World", "progress Mission Object 1 of 2",
                  "progress Mission Object 2 of 2", "state 2", "story MainStory", "orders"}));
    EXPECT_EQ(rules.MissionStart(), 12.5f);

    const IGAME::WorldDesc& desc = world->Desc();
    EXPECT_EQ(desc.seed, 5);
    ASSERT_EQ(desc.ways.Count(), 1);
    EXPECT_EQ(desc.ways[0].pos2X, 700);
    ASSERT_EQ(desc.terrainDescs.Count(), 1);
    EXPECT_EQ(desc.terrainDescs[0].id, 5);
    ASSERT_EQ(desc.airfields.Count(), 1);
    // The world's description holds the mission's own airfield record, not a second one. A change
    // of owner or stock made through one is therefore seen through the other.
    EXPECT_EQ(desc.airfields[0], Current().airfields[0]);

    EXPECT_FLOAT_EQ(world->Camera().Position().x, 100);
    EXPECT_FLOAT_EQ(world->Camera().Position().z, -200);
    EXPECT_FLOAT_EQ(world->Camera().Angles().x, 0.7f);
    EXPECT_FLOAT_EQ(world->Camera().Angles().y, 0.3f);

    ASSERT_EQ(world->Tanks().Count(), 2);
    const IGAME::Tank& alpha = *world->Tanks()[0];
    EXPECT_STREQ(alpha.create.name.c_str(), "alpha");
    EXPECT_EQ(alpha.owner, 2);
    EXPECT_EQ(alpha.create.type, 1);
    // The mission gave x=100 and z=-100 and no height, so the unit must stand on the terrain at
    // that point.
    EXPECT_FLOAT_EQ(alpha.create.position.y, world->Terrain().GetHeight(100, -100));
    EXPECT_FLOAT_EQ(alpha.create.heading, 1.5f);
    EXPECT_FLOAT_EQ(alpha.create.missionMaxSpeed, 7);
    EXPECT_TRUE(alpha.create.commandable);
    EXPECT_NE(alpha.OrderState(), IGAME::OrderIdle);  // AI 1 drives to its target
    const IGAME::Tank& bravo = *world->Tanks()[1];
    EXPECT_FALSE(bravo.create.commandable);
    EXPECT_TRUE(bravo.create.highlight);
    EXPECT_EQ(bravo.OrderState(), IGAME::OrderIdle);
}

TEST_F(MissionStart, WithoutOrdersOpensNoMenuAndARestartRebuildsTheWorld) {
    ReadMissions({{"m1.ini", Unit("alpha", 1, 2, 0, 0) + kMainGoal}});
    rules.LoadMission();
    // One more unit is asked of the first world. The count of 1 after the second start shows that
    // neither this unit nor the first alpha is carried over.
    world->Spawn().ISpawn([] {
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnUnit;
        r.type = 1;
        return r;
    }());
    host.calls.clear();
    host.now = 30;
    rules.LoadMission();
    // With orders in the mission the last call would be "orders", as in the test above. Here the
    // story is the last thing started.
    EXPECT_EQ(host.calls.back(), "story MainStory");
    EXPECT_EQ(world->Tanks().Count(), 1);
    EXPECT_EQ(rules.MissionStart(), 30);
    // Two loads of the same mission count as two starts, which makes a restart visible even though
    // the mission number stays the same.
    EXPECT_EQ(rules.StartCount(), 2u);
}

TEST_F(MissionStart, FailuresKeepTextsAndNameTheStepOtherwise) {
    ReadMissions({{"m1.ini", Unit("alpha", 1, 2, 0, 0) + kMainGoal}});
    // The exception is thrown from the host's progress callback while the first unit is being
    // placed. Its own text "boom" is lost and the caller gets the name of the step instead.
    host.onProgress = [](const char* text) {
        if (std::string(text) == "Mission Object 1 of 1") throw std::runtime_error("boom");
    };
    EXPECT_EQ(ErrorOf([&] { rules.LoadMission(); }), "Game::LoadMission#3");
    // A TextException already carries a text meant for the reader, so it must come through
    // unchanged and without a step name.
    host.onProgress = [](const char* text) {
        if (std::string(text) == "World") throw IEX::TextException("own text");
    };
    EXPECT_EQ(ErrorOf([&] { rules.LoadMission(); }), "own text");
    // A library without the current mission is an error, not a crash.
    host.onProgress = nullptr;
    // One mission was read, so number 7 lies beyond the library. The callback is removed first,
    // otherwise its exception could hide this error.
    missions.current = 7;
    EXPECT_EQ(ErrorOf([&] { rules.LoadMission(); }), "Game::LoadMission: no current mission");
}

TEST_F(MissionStart, AnUnknownUnitTypeEndsTheStartWithAText) {
    ReadMissions({{"m1.ini", Unit("ghost", 77, 2, 0, 0) + kMainGoal}});
    EXPECT_EQ(ErrorOf([&] { rules.LoadMission(); }),
              "Tank::Create#loading models: unit ghost: type 77 is not defined in "
              "Libs\\Tanks.ini");
    // The start fails while placing the unit, before the call that sets state 2, so the host's
    // state is still 0.
    EXPECT_EQ(host.state, 0);
}

// ------------------------------------------------------------ goals

class Goals : public RulesFixture, public ::testing::Test {
  protected:
    // Alpha (owner 2) stands at 100, -100 and bravo (owner 3) at -200, 50; nobody has owner 1 and
    // no unit is called charlie. The goals are measured against these facts. Some types and names
    // are written in another case on purpose, such as "FALSE", "AND" and "ALPHA".
    void SetUp() override {
        ReadMissions(
            {{"m1.ini",
              Unit("alpha", 1, 2, 100, -100) + Unit("bravo", 2, 3, -200, 50) + kMainGoal +
                  GoalGroup("yes", "true") + GoalGroup("no", "FALSE") +
                  GoalGroup("destroyAlpha", "destroy", "Object=ALPHA\n") +
                  GoalGroup("destroyNobody", "destroy", "Object=charlie\n") +
                  GoalGroup("sideThreeGone", "destroyall", "Owner=3\n") +
                  GoalGroup("sideOneGone", "destroyall", "Owner=1\n") +
                  GoalGroup("andNone", "and") + GoalGroup("orNone", "or") +
                  GoalGroup("andYesNo", "and", "Param1=yes\nParam2=no\n") +
                  GoalGroup("andYesYes", "AND", "Param1=yes\nParam2=YES\n") +
                  GoalGroup("orNoYes", "or", "Param1=no\nParam2=yes\n") +
                  GoalGroup("orNoNo", "or", "Param1=no\nParam2=no\n") +
                  GoalGroup("orUnknown", "or", "Param1=nothing\n") +
                  GoalGroup("alphaHere", "pos", "Object=alpha\nx1=90\nx2=110\nz1=-110\nz2=-90\n") +
                  GoalGroup("alphaEdge", "pos", "Object=alpha\nx1=100\nx2=110\nz1=-110\nz2=-90\n") +
                  GoalGroup("nobodyHere", "pos",
                            "Object=charlie\nx1=-1e4\nx2=1e4\nz1=-1e4\nz2=1e4\n") +
                  GoalGroup("noRect", "pos", "Object=alpha\n") +
                  GoalGroup("minute", "time", "Value=60\n") + GoalGroup("noValue", "time") +
                  GoalGroup("intro", "story", "Object=Intro\n") + GoalGroup("noStory", "story") +
                  // cycles
                  GoalGroup("self", "or", "Param1=self\n") +
                  GoalGroup("ping", "and", "Param1=pong\nParam2=yes\n") +
                  GoalGroup("pong", "or", "Param1=ping\n") +
                  GoalGroup("escape", "or", "Param1=self\nParam2=yes\n") +
                  GoalGroup("loopAnd", "and", "Param1=loopAnd\n")}});
        // The mission starts at 10, not 0, so a time goal that compared the bare clock with its
        // Value would give a wrong answer: "minute" has to wait for 70, not 60.
        host.now = 10;
        rules.LoadMission();
    }
};

// Empty and missing parts are the cases to watch. An "and" without parameters is complete, an "or"
// without them is not. A unit that was never placed counts as destroyed, but it is not inside a
// rectangle, however large. For alphaEdge, x1 is 100 and alpha's x is 100, so the strict
// comparison fails.
TEST_F(Goals, EachKindOnTheWorldAsItStands) {
    struct Case {
        const char* goal;
        bool complete;
    } cases[] = {
        {"yes", true},
        {"no", false},
        {"destroyAlpha", false},  // names compare without regard to case
        {"destroyNobody", true},  // never placed
        {"sideThreeGone", false},
        {"sideOneGone", true},
        {"andNone", true},
        {"orNone", false},
        {"andYesNo", false},
        {"andYesYes", true},
        {"orNoYes", true},
        {"orNoNo", false},
        {"orUnknown", false},  // a parameter naming no goal adds nothing
        {"alphaHere", true},
        {"alphaEdge", false},  // the boundary is outside
        {"nobodyHere", false},
        {"noRect", false},
        {"noValue", false},  // no time has passed yet
        {"noStory", true},
        {"intro", false},
    };
    for (const Case& c : cases) EXPECT_EQ(rules.GoalComplete(Goal(c.goal)), c.complete) << c.goal;
}

TEST_F(Goals, DestroyedUnitsCompleteDestroyGoals) {
    IGAME::Tank* alpha = world->FindUnitByName("alpha");
    IGAME::Tank* bravo = world->FindUnitByName("bravo");
    world->Spawn().RequestUnitDeletion(alpha);
    world->Spawn().RequestUnitDeletion(bravo);
    // The deletions are requests; the world carries them out in this step. The goals read the
    // units present in the world, so they are asked afterwards.
    Step();
    EXPECT_TRUE(rules.GoalComplete(Goal("destroyAlpha")));
    EXPECT_TRUE(rules.GoalComplete(Goal("sideThreeGone")));
    // This goal was complete while alpha lived. Goals keep no memory of having been complete and
    // are worked out afresh from the world.
    EXPECT_FALSE(rules.GoalComplete(Goal("alphaHere")));
}

TEST_F(Goals, TimeCountsFromTheMissionStartStrictly) {
    // The start was at 10, so 70 gives exactly 60 seconds, which is not more than the Value of 60.
    // At 70.01 the goal is complete.
    host.now = 70;
    EXPECT_FALSE(rules.GoalComplete(Goal("minute")));
    host.now = 70.01f;
    EXPECT_TRUE(rules.GoalComplete(Goal("minute")));
    EXPECT_TRUE(rules.GoalComplete(Goal("noValue")));
}

TEST_F(Goals, StoryGoalsFollowThePlayingItem) {
    IGAME::StoryItem intro;
    intro.name = "intro";
    // The host hands out a pointer to this local item, so renaming it below changes what is
    // playing. The name "intro" matches the goal's "Intro" without regard to case.
    host.story = &intro;
    EXPECT_TRUE(rules.GoalComplete(Goal("intro")));
    // A story goal without an Object means that no story is playing, so an item of whatever name
    // makes it incomplete.
    EXPECT_FALSE(rules.GoalComplete(Goal("noStory")));
    intro.name = "Outro";
    EXPECT_FALSE(rules.GoalComplete(Goal("intro")));
}

TEST_F(Goals, CyclesEndAndCountAsNotCompleteWhereTheyCloseOnThemselves) {
    // A goal met again during its own evaluation counts as not complete. So "self" is an "or" over
    // one false value.
    EXPECT_FALSE(rules.GoalComplete(Goal("self")));
    EXPECT_FALSE(rules.GoalComplete(Goal("ping")));  // ping and (pong or ping)
    EXPECT_FALSE(rules.GoalComplete(Goal("pong")));
    EXPECT_TRUE(rules.GoalComplete(Goal("escape")));  // the way out still counts
    // An "and" with no parameters is complete, so the repeated goal must not simply be left out
    // here. It has to count as false, which makes the whole "and" false.
    EXPECT_FALSE(rules.GoalComplete(Goal("loopAnd")));
}

TEST_F(Goals, AnInvalidTypeIsAnError) {
    IGAME::MissionGoal goal;
    goal.type = 42;
    EXPECT_EQ(ErrorOf([&] { rules.GoalComplete(goal); }),
              "Game::GoalComplete: invalid mission goal type");
    // The invalid goal is now a parameter of a valid one. The error must come out of the nested
    // evaluation rather than count as an incomplete goal.
    IGAME::MissionGoal parent;
    parent.type = IGAME::GoalOr;
    parent.subGoals.Append(&goal);
    EXPECT_EQ(ErrorOf([&] { rules.GoalComplete(parent); }),
              "Game::GoalComplete: invalid mission goal type");
}

// Each level is an "and" and the last goal is true, so stopping at the first false parameter saves
// nothing: both names have to be answered at each level. The result of a shared goal must be
// reused within one evaluation. Without that this test would not fail but practically never end.
TEST(GoalSharing, ADeepChainOfSharedSubGoalsIsEvaluatedQuickly) {
    // Each level names the next one twice: evaluating every path would take
    // 2^60 steps.
    std::string text = kMainGoal;
    const int levels = 60;
    for (int i = 0; i < levels; ++i) {
        const std::string next = "level" + std::to_string(i + 1);
        text += GoalGroup(("level" + std::to_string(i)).c_str(), "and",
                          "Param1=" + next + "\nParam2=" + next + "\n");
    }
    text += GoalGroup(("level" + std::to_string(levels)).c_str(), "true");
    // The fixture is used as a plain object, and no mission is started: goals of these kinds need
    // the mission's text but no world.
    RulesFixture f;
    f.ReadMissions({{"m1.ini", text}});
    EXPECT_TRUE(f.rules.GoalComplete(f.Goal("level0")));
}

// ------------------------------------------------------------ events

class Events : public RulesFixture, public ::testing::Test {
  protected:
    // Runs a check at each clock time and returns the commands it sent.
    std::vector<std::string> ChecksAt(const std::vector<float>& times) {
        // Cleared here, so each call returns just the commands of its own checks.
        host.commands.clear();
        for (float t : times) {
            host.now = t;
            rules.CheckEvents();
        }
        return host.commands;
    }
};

// Event e2 names a goal that does not exist and is never sent. Event e3 differs from MainGoal in
// case alone and is not sent either, although the parameters of goals do match without regard to
// case.
TEST_F(Events, AtMostOncePerSecondOfGameTimeAndNeverWhilePausedOrDecided) {
    ReadMissions(
        {{"m1.ini", kMainGoal + Event("e1", "MainGoal", "Ping") + Event("e2", "nothing", "Never") +
                        Event("e3", "maingoal", "Never") +  // triggers match exactly
                        Event("e4", "MainGoal", "Pong")}});
    rules.LoadMission();
    // No memory of fired events: a complete trigger sends again every check.
    EXPECT_EQ(ChecksAt({0.5f, 1.0f, 1.01f, 2.0f, 2.02f}),
              (std::vector<std::string>{"Ping", "Pong", "Ping", "Pong"}));
    // More than one second must have passed since the last check. 0.5 and 1.0 are too early and
    // 1.01 checks; 2.0 is 0.99 later and too early, and 2.02 is 1.01 later and checks.
    EXPECT_FLOAT_EQ(rules.LastEventCheck(), 2.02f);
    // A paused clock stands still: no further check.
    EXPECT_TRUE(ChecksAt({2.02f, 2.02f, 2.02f}).empty());
    // State 3 is the decided mission. The checks are skipped entirely and do not move the time of
    // the last one, so the first call after the return to state 2 sends both events at once.
    host.state = 3;
    EXPECT_TRUE(ChecksAt({5, 10}).empty());
    EXPECT_FLOAT_EQ(rules.LastEventCheck(), 2.02f);
    host.state = 2;
    EXPECT_EQ(ChecksAt({10}).size(), 2u);
}

// Each mission puts "Late" behind the event under test, so the list of sent commands shows whether
// the check went on after that action.
TEST_F(Events, TheCheckEndsWhenAnActionDecidesOrSwitchesTheMission) {
    const std::string late = Event("late", "MainGoal", "Late");
    ReadMissions({
        {"decide.ini", kMainGoal + Event("win", "MainGoal", "MissionComplete") + late},
        {"next.ini", "[Properties]\nNext=other.ini\n" + std::string(kMainGoal) +
                         Event("switch", "MainGoal", "NextMission") + late},
        {"repeat.ini", kMainGoal + Event("again", "MainGoal", "MissionRepeat") + late},
        {"unknown.ini", kMainGoal + Event("odd", "MainGoal", "Unknown") + late},
        {"other.ini", kMainGoal + Event("other", "MainGoal", "Other")},
    });
    // The game's commands as far as the rules see them.
    host.onCommand = [&](const char* text) {
        const std::string command = text;
        if (command == "MissionComplete") host.state = 3;
        if (command == "NextMission") {
            missions.current = missions.GetMissionNum(Current().next.c_str());
            rules.LoadMission();
        }
        if (command == "MissionRepeat") rules.LoadMission();
    };
    struct Case {
        const char* mission;
        std::vector<std::string> sent;
        int32_t state;
        const char* currentAfter;
    } cases[] = {
        {"decide.ini", {"MissionComplete"}, 3, "decide.ini"},
        {"next.ini", {"NextMission"}, 2, "other.ini"},
        {"repeat.ini", {"MissionRepeat"}, 2, "repeat.ini"},
        {"unknown.ini", {"Unknown", "Late"}, 2, "unknown.ini"},
    };
    float now = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission);
        missions.current = missions.GetMissionNum(c.mission);
        // Starting a mission sets state 2 again, which undoes the state 3 left behind by the
        // "decide.ini" case.
        rules.LoadMission();
        // The load above still ran at the previous case's time. Moving on by 5 puts the check more
        // than a second after it.
        now += 5;
        EXPECT_EQ(ChecksAt({now}), c.sent);
        EXPECT_EQ(host.state, c.state);
        EXPECT_STREQ(Current().fileName.c_str(), c.currentAfter);
    }
}

TEST_F(Events, FailuresInsideTheCheckNameTheirStep) {
    ReadMissions({{"m1.ini", kMainGoal + Event("e1", "MainGoal", "Ping")}});
    rules.LoadMission();
    // As with the mission start, a foreign exception is replaced by the name of the step, and a
    // TextException keeps its text.
    host.onCommand = [](const char*) { throw std::runtime_error("boom"); };
    host.now = 2;
    EXPECT_EQ(ErrorOf([&] { rules.CheckEvents(); }), "Game::CheckEvents#3");
    host.onCommand = [](const char*) { throw IEX::TextException("fatal"); };
    host.now = 4;
    EXPECT_EQ(ErrorOf([&] { rules.CheckEvents(); }), "fatal");
}

// ------------------------------------------------------------ airfields

std::string AirfieldMission(const char* side) {
    // One airfield at 300, -300 and no units, so whatever stands in the world later was put there
    // by the test or launched by the rules.
    return std::string("[Properties]\nSide=") + side +
           "\n[field]\nGroupType=Airfield\nPosX=300\nPosZ=-300\n" + kMainGoal;
}

class Airfields : public RulesFixture, public ::testing::Test {
  protected:
    void Start(const char* side) {
        ReadMissions({{"m1.ini", AirfieldMission(side)}});
        rules.LoadMission();
    }
    // The record belongs to the mission in the library, not to the world, so values set here are
    // what UpdateAirfields reads next.
    IGAME::MissionAirfield& Field() { return *Current().airfields[0]; }
    // 500 and 3500 are the two unit types that the launches below produce, one for each role.
    std::vector<IGAME::Tank*> Flights() {
        std::vector<IGAME::Tank*> planes;
        for (IGAME::Tank* t : world->Tanks())
            if (t->create.type == 500 || t->create.type == 3500) planes.push_back(t);
        return planes;
    }
};

// The boundary cases show the size of the rectangle: 144 to each side in x (444 is on the edge,
// 443 inside) and 48 in z (-252 is on the edge, -253 inside). With both sides present, or with
// neither, the owner stays as it was.
TEST_F(Airfields, ChangeHandsByPresenceStrictlyInsideTheirRectangle) {
    Start("Palestine");
    struct Case {
        const char* what;
        std::vector<std::tuple<int, float, float>> units;  // owner, x, z
        int32_t before, after;
    } cases[] = {
        {"nobody", {}, -1, -1},
        {"side 2", {{2, 300, -300}}, -1, 2},
        {"side 3 near a corner", {{3, 443, -253}}, 2, 3},
        {"both sides", {{2, 160, -340}, {3, 440, -260}}, 3, 3},
        {"on the x boundary", {{2, 444, -300}}, 3, 3},
        {"on the z boundary", {{2, 300, -252}}, 3, 3},
        {"side 1 does not count", {{1, 300, -300}}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's units have to go first, or they would count as present in this one.
        // The step below carries the requests out.
        for (IGAME::Tank* t : world->Tanks()) world->Spawn().RequestUnitDeletion(t);
        Step();
        for (auto [owner, x, z] : c.units) SpawnUnit(korvex_test::kBuildingType, owner, x, z, "u");
        Field().owner = c.before;
        // A last launch far in the future keeps the waiting time from ever being over, so no plane
        // joins the units being counted.
        Field().lastLaunch = 1e9f;  // no launches here
        rules.UpdateAirfields();
        EXPECT_EQ(Field().owner, c.after);
    }
}

// The type depends on the mission's side and the owner together: changing either one swaps 500 and
// 3500, and changing both gives the same type again.
TEST(AirfieldFlights, TakeTheTypeOfTheOwnersRoleInTheMission) {
    struct Case {
        const char* missionSide;
        int32_t owner;
        int32_t type;
    } cases[] = {
        {"Israel", 2, 3500},
        {"Israel", 3, 500},
        {"Palestine", 2, 500},
        {"Palestine", 3, 3500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.missionSide) + " owner " + std::to_string(c.owner));
        RulesFixture f;
        f.ReadMissions({{"m1.ini", AirfieldMission(c.missionSide)}});
        f.rules.LoadMission();
        IGAME::MissionAirfield& field = *f.Current().airfields[0];
        field.owner = c.owner;
        // Seeded after the mission start, so that the launch takes the first two numbers of the
        // sequence. A second generator with the same seed foretells them. One more draw before the
        // waypoint is set, or the two taken in another order, would break the expected values.
        I3D::SeedRandom(99);
        I3D::RandomGenerator draws(99);
        // The remainder of 101 less 50 gives -50 to 50, and the factor 0.01 below turns that into
        // at most half a unit of scatter in x and in z.
        const int r1 = draws.Next() % 101 - 50, r2 = draws.Next() % 101 - 50;
        f.host.now = 5;
        f.rules.UpdateAirfields();
        ASSERT_EQ(f.world->Tanks().Count(), 1);
        const IGAME::Tank& plane = *f.world->Tanks()[0];
        EXPECT_EQ(plane.create.type, c.type);
        EXPECT_EQ(plane.owner, c.owner);
        EXPECT_FALSE(plane.create.commandable);
        EXPECT_FALSE(plane.create.highlight);
        // The plane enters 22.5 beside the field's centre (-300 - 22.5) at a height of 30. It
        // heads a quarter turn round, and its waypoint lies along x on the same line, 112 beyond
        // the centre (300 + 112), apart from the scatter.
        EXPECT_EQ(plane.create.position, I3D::Vector3(-1024, 30, -322.5f));
        EXPECT_FLOAT_EQ(plane.create.heading, 1.5707964f);
        EXPECT_EQ(plane.OrderState(), IGAME::OrderApproach);
        EXPECT_FLOAT_EQ(plane.waypoint.x, 412 + r1 * 0.01f);
        EXPECT_FLOAT_EQ(plane.waypoint.z, -322.5f + r2 * 0.01f);
        EXPECT_EQ(field.lastLaunch, 5);
        // The stock is a list indexed by owner and filled up to the owner who launches: owner 2
        // gives entries 0, 1 and 2. Each entry starts at 200 and a flight costs its owner 10, so
        // the other entries stay full.
        ASSERT_EQ(field.stock.Count(), c.owner + 1);
        EXPECT_EQ(field.stock[c.owner].value, 190);
        EXPECT_EQ(field.stock[0], (IGAME::AirfieldStock{0, 200}));
    }
}

TEST_F(Airfields, AtMostOneFlightPerFortySecondsAndTwentyPerSide) {
    Start("Palestine");
    Field().owner = 2;
    std::vector<float> launches;
    // Steps of 0.5 are exact in a float, so the launch times can be compared for equality. The
    // loop runs far beyond the last launch at 19 * 40.5 = 769.5, which shows that the flights end
    // with the stock and not with the loop.
    for (float t = 0; t < 2000; t += 0.5f) {
        host.now = t;
        const int before = world->Tanks().Count();
        rules.UpdateAirfields();
        // The plane is in the world as soon as UpdateAirfields returns, without a step, so
        // comparing the counts is enough to notice a launch.
        if (world->Tanks().Count() > before) launches.push_back(t);
    }
    ASSERT_EQ(launches.size(), 20u);
    EXPECT_EQ(launches[0], 0);
    // The wait must be longer than 40 seconds: at exactly 40 nothing starts, and the next
    // half-second step launches.
    for (size_t i = 1; i < launches.size(); ++i) EXPECT_EQ(launches[i] - launches[i - 1], 40.5f);
    EXPECT_EQ(Field().stock[2].value, 0);
    // The records outlive a restart: the stock stays used up.
    rules.LoadMission();
    // Long after the last launch, so the waiting time cannot be what holds a plane back. The
    // restart also removed the twenty earlier planes, so an empty list means no new flight.
    host.now = 5000;
    rules.UpdateAirfields();
    EXPECT_TRUE(Flights().empty());
    EXPECT_EQ(Field().owner, 2);
}

}  // namespace
