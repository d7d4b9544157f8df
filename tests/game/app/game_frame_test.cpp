// The frame: the clock in the game, the story's timing and its Render flag,
// the credits, a lost device, and a full-screen toggle inside a frame.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/d3d/d3d_faults.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/resources/texture_manager.h"
#include "game/app/game_wall_clock.h"
#include "game/app/support/game_driver.h"
#include "game/app/support/test_mission.h"

namespace {

using KorvexTest::GameDriver;
using KX::Game;

class GameFrame : public ::testing::Test {
  protected:
    explicit GameFrame(bool drawnWorld = false) : driver_(Options(drawnWorld)) {
        KorvexTest::InstallTestMissions(driver_);
        driver_.Start();
        I3D::ClearD3DTestFaults();
    }
    ~GameFrame() override { I3D::ClearD3DTestFaults(); }
    static GameDriver::Options Options(bool drawnWorld) {
        GameDriver::Options options = KorvexTest::TestMissionOptions();
        options.drawnWorld = drawnWorld;
        return options;
    }
    Game& game() { return driver_.game(); }
    I3D::HeadlessRecord& record() { return *I3D::HeadlessRecordOf(game().Window().GetDevice()); }
    const char* Story() { return game().PlayingStory() ? game().PlayingStory()->name.c_str() : ""; }

    GameDriver driver_;
};

TEST_F(GameFrame, PausedFramesStillDrawButTheGameTimeStandsStill) {
    driver_.Frames(3);
    driver_.Key('P');
    const float now = game().Clock().now;
    const int presents = record().presents;
    driver_.Frames(5);
    EXPECT_EQ(game().Clock().dt, 0.0f);
    EXPECT_EQ(game().Clock().now, now);
    EXPECT_EQ(record().presents, presents + 5);
}

TEST_F(GameFrame, ALostDeviceSkipsFramesAndTheNextStepIsLimited) {
    driver_.Frames(20);
    const I3D::GameTimer before = game().Clock();
    const int presents = record().presents;
    for (int i = 0; i < 4; ++i) I3D::D3DTestFaults().cooperativeLevels.push_back(D3DERR_DEVICELOST);
    driver_.Frames(4);
    EXPECT_EQ(record().presents, presents);     // nothing drawn
    EXPECT_EQ(game().Clock().now, before.now);  // and the clock not read
    // The window comes back three seconds later: one long raw frame.
    KX::ScriptGameWallClock(1000.0, 0.05);
    const double last = 100.0 + 0.05 * 20;  // where the script stood
    KX::ScriptGameWallClock(last + 3.0, 0.05);
    driver_.Frame();
    EXPECT_EQ(record().presents, presents + 1);
    EXPECT_FLOAT_EQ(game().Clock().smoothed, 0.1f * 3.05f + 0.9f * before.dt);
    EXPECT_FLOAT_EQ(game().Clock().dt, 0.2f);
}

TEST_F(GameFrame, TheStoryAdvancesByTimeAndARenderFalseItemStopsTheBattlefield) {
    driver_.Command("NewGamePA");
    const IGAME::Tank* own = driver_.world().FindUnitByName("Own");
    ASSERT_NE(own, nullptr);
    const I3D::Vector3 start = own->GetPos();
    EXPECT_STREQ(Story(), "MainStory");
    EXPECT_STREQ(game().News().Topic(), "Opening");
    // MainStory (Render false, 2 s): no physics, no events, black frames.
    const float checked = game().Rules().LastEventCheck();
    while (std::string(Story()) == "MainStory") {
        driver_.Frame();
        if (std::string(Story()) != "MainStory") break;
        EXPECT_EQ(record().lastClearColour, 0u);
        ASSERT_LT(game().Clock().now - game().StoryStart(), 2.5f);
    }
    EXPECT_GT(game().Clock().now - game().Rules().MissionStart(), 2.0f);
    EXPECT_EQ(own->GetPos().z, start.z);
    EXPECT_EQ(game().Rules().LastEventCheck(), checked);
    // Second (0 s) plays for one frame; Third runs over the battle.
    EXPECT_STREQ(Story(), "Second");
    driver_.Frame();
    EXPECT_STREQ(Story(), "Third");
    EXPECT_STREQ(game().News().Ticker(), "Third ticker");
    EXPECT_EQ(record().lastClearColour, Game::kSkyColour);
    const float thirdStart = game().StoryStart();
    driver_.PlayFor(3.5f);
    EXPECT_STREQ(Story(), "Third");
    EXPECT_GT(own->GetPos().z, start.z);  // the battle runs under the news
    driver_.PlayFor(1.0f);
    EXPECT_STREQ(Story(), "");
    EXPECT_GT(game().Clock().now - thirdStart, 4.0f);
    // The end of the story empties ticker and topic and keeps the page.
    EXPECT_STREQ(game().News().Ticker(), "");
    EXPECT_STREQ(game().News().Topic(), "");
    EXPECT_EQ(game().News().Bumper(), 0);
    EXPECT_STREQ(game().News().Text(), "Third page");
}

// What units read between physics steps (a spawn, an order) is this
// frame's clock, also on the menus, so a new mission's units never start
// with the previous mission's time.
TEST_F(GameFrame, TheWorldReadsTheLiveClockOutsideItsPhysics) {
    driver_.Command("NewGamePA");
    driver_.SkipStory();
    driver_.PlayFor(5.0f);
    driver_.Command("AbortMission");
    driver_.PlayFor(20.0f);  // the main menu: no physics
    EXPECT_EQ(driver_.world().Frame().now, game().Clock().now);
    EXPECT_EQ(driver_.world().Frame().dt, game().Clock().dt);
    driver_.Command("NewGamePA");
    EXPECT_EQ(driver_.world().Frame().now, game().Clock().now);
    EXPECT_EQ(game().Rules().MissionStart(), game().Clock().now);
}

TEST_F(GameFrame, ClickingAnywhereEndsTheItemAndNothingElseSeesTheClick) {
    driver_.Command("NewGamePA");
    ASSERT_STREQ(Story(), "MainStory");
    ASSERT_TRUE(game().Menus().IsOpen());
    const I3D::Menu& menu = game().Menus();
    // On the orders menu's panel, which would take a click.
    driver_.Click(menu.posX + menu.sizeX * 0.5f, menu.posY + menu.sizeY * 0.5f);
    EXPECT_STREQ(Story(), "Second");  // MainStory ended in the frame that served the click
    EXPECT_TRUE(game().Menus().IsOpen());
    EXPECT_STREQ(game().Menus().LoadInfo().file, "Orders.ini");
}

TEST_F(GameFrame, CreditsRiseWrapAndSurviveAMissingFile) {
    driver_.Command("Credits");
    const KX::CreditsScroller& credits = game().Credits();
    ASSERT_GT(credits.LineCount(), 0);
    float expected = 0;
    float wrapAt = float(credits.LineCount()) * 0.075f + 2.0f;
    bool wrapped = false;
    for (int i = 0; i < 2000 && !wrapped; ++i) {
        driver_.Frame();
        expected += game().Clock().dt * 0.2f;
        if (expected > wrapAt) {
            expected = 0;
            wrapped = true;
        }
        ASSERT_NEAR(credits.Scroll(), expected, 1e-3f);
    }
    EXPECT_TRUE(wrapped);

    driver_.RemoveFile("Libs/Credits.txt");
    driver_.Command("AbortMission");
    driver_.Command("Credits");
    EXPECT_EQ(game().State(), Game::kCredits);
    EXPECT_EQ(credits.Text(), "");
    EXPECT_EQ(credits.LineCount(), 0);
    driver_.Frames(3);
    // With no lines the credits start again as soon as they pass 2.0.
    EXPECT_LT(credits.Scroll(), 2.0f);
}

class GameFrameDrawn : public GameFrame {
  protected:
    GameFrameDrawn() : GameFrame(true) {}
};

TEST_F(GameFrameDrawn, ALostDeviceDuringAMissionIsResetAndPlayGoesOn) {
    driver_.Command("NewGamePA");
    driver_.SkipStory();
    driver_.Frames(5);
    const int32_t units = driver_.world().Tanks().Count();
    // Minimised: frames are skipped while the test fails.
    for (int i = 0; i < 3; ++i) I3D::D3DTestFaults().cooperativeLevels.push_back(D3DERR_DEVICELOST);
    const int presents = record().presents;
    driver_.Frames(3);
    EXPECT_EQ(record().presents, presents);
    // Back, the first presentation fails: the window resets the device, the
    // next frame rebuilds every device resource.
    I3D::D3DTestFaults().presentsLost = 1;
    const int resets = record().resets;
    driver_.Frame();
    EXPECT_EQ(record().resets, resets + 1);
    EXPECT_TRUE(game().PendingReinit());
    driver_.Frame();
    EXPECT_FALSE(game().PendingReinit());
    EXPECT_GT(I3D::TextureManager::CachedCount(), 0);
    EXPECT_NE(game().MapCursor(0), nullptr);
    const float now = game().Clock().now;
    driver_.Frames(10);
    EXPECT_GT(game().Clock().now, now);
    EXPECT_EQ(driver_.world().Tanks().Count(), units);
    EXPECT_EQ(game().State(), Game::kMissionRunning);
}

TEST_F(GameFrame, AFullscreenClickInsideAFrameSkipsThatFramesDrawing) {
    driver_.Command("NewGamePA");
    driver_.SkipStory();
    driver_.Frames(2);
    // The button's middle; the click is served at the start of the frame
    // after the one that read it.
    driver_.MoveMouse(0.965f, 0.965f);
    driver_.PressButton(0);
    driver_.ReleaseButton(0);
    driver_.Frame();
    const int scenes = record().beginScenes;
    const int resets = record().resets;
    driver_.Frame();
    EXPECT_GT(record().resets, resets);  // toggled at once
    EXPECT_EQ(game().Window().GetAppliedSettings().mode, SW_SHOWMAXIMIZED);
    EXPECT_EQ(record().beginScenes, scenes);  // but nothing drawn with the old resources
    EXPECT_TRUE(game().PendingReinit());
    driver_.Frame();
    EXPECT_FALSE(game().PendingReinit());
    EXPECT_GT(record().beginScenes, scenes);
}

}  // namespace
