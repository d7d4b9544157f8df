// Figures behind the mission object limit, run by hand (not in CTest):
//   test_hostile --gtest_also_run_disabled_tests --gtest_filter='*ObjectLimitFigures*'
// The load of 100,000 objects (refused), and the physics step of a mission
// at the limit, all units of both sides in one crowded field.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "game/missions/mission_lib.h"
#include "hostile/support/hostile_game.h"

namespace {

std::string Crowd(int n) {
    std::string objects;
    for (int i = 0; i < n; ++i)
        objects += "[Extra" + std::to_string(i) + "]\nGroupType=Object\nObjectType=Tank\nType=" +
                   std::to_string(i % 2 ? 1 : 3001) + "\nOwner=" + std::to_string(1 + i % 2) +
                   "\nx=" + std::to_string(-800 + (i % 100) * 16) +
                   "\nz=" + std::to_string(-800 + (i / 100) * 16) + "\n";
    return objects;
}

TEST(HostileProbe, DISABLED_ObjectLimitFigures) {
    // The first PA mission places 10 objects of its own.
    for (int n : {100000, IGAME::MissionLib::kMaxMissionObjects - 10, 5000, 1000}) {
        Hostile::GameFolder folder;
        folder.Write("Missions/pa01.ini", Crowd(n) + folder.Read("Missions/pa01.ini"));
        for (int steps : {0, 20}) {
            auto start = std::chrono::steady_clock::now();
            Hostile::Outcome out = Hostile::StartMission(folder, "", steps);
            double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%d objects, %d steps: %.2f s, %d units, %s\n", n, steps, s, out.units,
                        out.error.substr(0, 90).c_str());
        }
    }
}

}  // namespace
