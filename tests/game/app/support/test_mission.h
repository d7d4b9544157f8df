#pragma once
// A small mission for the game's tests: flat ground, three own tanks at
// the centre ("Own" driving north to z 400, "Left" and "Right" 16 to its
// sides, standing), one enemy tank far to the north-east, events that
// never fire and a story of three items:
//   MainStory  Render=false, 2 s  -> Second
//   Second     Render=true,  0 s  -> Third   (plays for one frame)
//   Third      Render=true,  4 s  -> (end)
// Installed as the first mission of both campaigns, followed by tm02.ini
// (the same mission, without story and orders, and no next mission).

#include <string>

#include "game/app/support/game_driver.h"

namespace KorvexTest {

std::string TestMissionText(const char* next, bool withStory, const char* extraGroups = "");

// Writes tm01.ini, tm02.ini and a Missions.ini starting both campaigns at
// tm01.ini into the driver's folder.
void InstallTestMissions(GameDriver& driver, const char* extraGroups = "");

// The driver options for tests of the rules: not started, undrawn world.
GameDriver::Options TestMissionOptions();

}  // namespace KorvexTest
