/*
 * Builds the text of a small mission and installs it as a chain of two in a driver's folder. The
 * options leave the game unstarted, so a test creates the driver, installs the missions and only
 * then calls Start, which has the game read them.
 */
#include "game/app/support/test_mission.h"

namespace KorvexTest {

// The Orders line is inserted before the camera keys so that it still belongs to the Properties
// group. MainGoal is an "and" over the false goal Never, which keeps the Won event from firing.
std::string TestMissionText(const char* next, bool withStory, const char* extraGroups) {
    std::string text = std::string(R"([Properties]
Name=Test Field
Next=)") + next + R"(
Seed=7
Side=Palestine
)" + (withStory ? "Orders=Hold the field.\n" : "") +
                       R"(InitialCameraPosX=0
InitialCameraPosY=150
InitialCameraPosZ=-150
InitialCameraAngleX=0.8
InitialCameraAngleY=0
InitialCameraAngleZ=0

[Own]
GroupType=Object
ObjectType=Tank
Type=1
Owner=2
x=0
z=0
Angle=0
AI=1
TargetX=0
TargetZ=400

[Left]
GroupType=Object
ObjectType=Tank
Type=1
Owner=2
x=-16
z=0
Angle=0

[Right]
GroupType=Object
ObjectType=Tank
Type=1
Owner=2
x=16
z=0
Angle=0

[Enemy]
GroupType=Object
ObjectType=Tank
Type=1
Owner=3
x=800
z=800
Angle=3.1

[Never]
GroupType=Goal
GoalType=false

[MainGoal]
GroupType=Goal
GoalType=and
Param1=Never

[Won]
GroupType=Event
Trigger=MainGoal
Action=MissionComplete
)";
    if (withStory)
        text += R"(
[MainStory]
GroupType=StoryItem
BumperID=5
Render=false
TimeDelta=2
Topic=Opening
Text=First page
Next=Second

[Second]
GroupType=StoryItem
BumperID=7
Render=true
Text=Second page
Next=Third

[Third]
GroupType=StoryItem
BumperID=0
Render=true
TimeDelta=4
Text=Third page
NewsTicker=Third ticker
)";
    // The extra text lands after the last group, so it must open with a group header of its own;
    // loose keys would fall into Third or Won.
    return text + extraGroups;
}

void InstallTestMissions(GameDriver& driver, const char* extraGroups) {
    driver.WriteFile("Missions/tm01.ini", TestMissionText("tm02.ini", true, extraGroups));
    driver.WriteFile("Missions/tm02.ini", TestMissionText("", false, extraGroups));
    driver.WriteFile("Missions/Missions.ini",
                     "[Game]\nFirstMissionPA=tm01.ini\nFirstMissionIS=tm01.ini\n");
}

GameDriver::Options TestMissionOptions() {
    GameDriver::Options options;
    options.start = false;
    options.drawnWorld = false;
    return options;
}

}  // namespace KorvexTest
