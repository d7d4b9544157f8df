// Both campaigns as a player goes through them: from the main menu into the
// first mission, every mission won with the world's orders alone, "Next
// Mission" on each result screen, the credits at the end and Escape back to
// the main menu. Prints the game time each mission took.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/exceptions.h"
#include "engine/platform/window/win_window.h"
#include "game/app/support/campaign_player.h"
#include "game/app/support/game_driver.h"

namespace {

using KorvexTest::CampaignPlayer;
using KorvexTest::GameDriver;

// Game seconds a mission may take before the test gives up on it.
constexpr float kMissionLimit = 2400.0f;

struct Campaign {
    const char* command;
    const char* name;
};

// The chain a campaign follows: its first mission, then each Next.
std::vector<std::string> Chain(const IGAME::MissionLib& missions, const char* first) {
    std::vector<std::string> chain;
    std::string file = first;
    while (!file.empty() && chain.size() < 32) {
        chain.push_back(file);
        file = missions.missions[missions.GetMissionNum(file.c_str())]->next.str();
    }
    return chain;
}

class CampaignWalkthrough : public ::testing::TestWithParam<Campaign> {};

TEST_P(CampaignWalkthrough, WinsEveryMissionThenTheCreditsThenTheMainMenu) {
    GameDriver::Options options;
    options.frameSeconds = 0.1;  // the units' step: finer costs time, coarser misses shots
    GameDriver driver(options);
    CampaignPlayer player(driver);
    KX::Game& game = driver.game();
    const IGAME::MissionLib& missions = game.Missions();
    const std::vector<std::string> expected =
        Chain(missions, std::string(GetParam().name) == "PA" ? missions.firstMissionPA.c_str()
                                                             : missions.firstMissionIS.c_str());

    ASSERT_EQ(game.State(), KX::Game::kMainMenu);
    ASSERT_TRUE(player.ClickMenuEntry(GetParam().command));
    std::vector<std::string> played;
    while (game.State() == KX::Game::kMissionRunning && played.size() < expected.size()) {
        const std::string file = game.CurrentMission().fileName.str();
        float took = 0;
        try {
            took = player.PlayMission(kMissionLimit);
        } catch (const IEX::TextException& e) {
            FAIL() << file << ": " << e.Text();
        }
        std::printf("[ campaign ] %s %s: %.1f s of game time\n", GetParam().name, file.c_str(),
                    took);
        RecordProperty(file, std::to_string(took));
        ASSERT_EQ(game.State(), KX::Game::kMissionDecided)
            << file << " undecided after " << took << " s:\n"
            << player.Battlefield();
        ASSERT_STREQ(game.Menus().LoadInfo().file, "MissionComplete.ini")
            << file << " lost after " << took << " s:\n"
            << player.Battlefield();
        played.push_back(file);
        ASSERT_TRUE(player.ClickMenuEntry("NextMission"));
    }
    EXPECT_EQ(played, expected);
    ASSERT_EQ(game.State(), KX::Game::kCredits);
    driver.Frames(10);
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(game.State(), KX::Game::kMainMenu);
    EXPECT_TRUE(game.Menus().IsOpen());
    EXPECT_STREQ(game.Menus().LoadInfo().file, "MainMenu.ini");
}

INSTANTIATE_TEST_SUITE_P(Shipped, CampaignWalkthrough,
                         ::testing::Values(Campaign{"NewGamePA", "PA"},
                                           Campaign{"NewGameIS", "IS"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
