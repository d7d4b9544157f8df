// The game's mouse step: who gets a click, focus, edge scrolling, the wheel,
// a window without a client area, and the cursor choice.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/platform/input/dinput.h"
#include "engine/platform/window/win_window.h"
#include "game/app/support/game_driver.h"
#include "game/app/support/test_mission.h"

namespace {

using KorvexTest::GameDriver;
using KX::Game;

class GameMouse : public ::testing::Test {
  protected:
    explicit GameMouse(bool drawnWorld = false) : driver_(Options(drawnWorld)) {
        KorvexTest::InstallTestMissions(driver_);
        driver_.Start();
    }
    static GameDriver::Options Options(bool drawnWorld) {
        GameDriver::Options options = KorvexTest::TestMissionOptions();
        options.drawnWorld = drawnWorld;
        return options;
    }
    Game& game() { return driver_.game(); }
    // The middle of the main menu's entry that sends command.
    I3D::Vector2 EntryCentre(const char* command) {
        for (const I3D::MenuEntry& entry : game().Menus().Entries())
            if (std::strcmp(entry.command.c_str(), command) == 0)
                return {entry.x + entry.width * 0.5f, entry.y + entry.height * 0.5f};
        ADD_FAILURE() << "no entry " << command;
        return {};
    }
    void StartMission() {
        driver_.Command("NewGamePA");
        driver_.SkipStory();
        game().Menus().Close();
        driver_.MoveMouse(0, 0);
        driver_.Frames(2);
    }
    const I3D::Vector3& Camera() { return driver_.world().Camera().Position(); }

    GameDriver driver_;
};

TEST_F(GameMouse, MenuClicksNeedTheFocus) {
    const I3D::Vector2 quit = EntryCentre("Quit");
    driver_.SetFocused(false);
    driver_.Click(quit.x, quit.y);
    driver_.Frames(2);
    EXPECT_FALSE(driver_.QuitPosted());  // dropped, not delayed
    driver_.SetFocused(true);
    driver_.Frames(2);
    EXPECT_FALSE(driver_.QuitPosted());
    driver_.Click(quit.x, quit.y);
    driver_.Frame();
    EXPECT_TRUE(driver_.QuitPosted());
}

TEST_F(GameMouse, MenuEntriesStartTheCampaign) {
    const I3D::Vector2 entry = EntryCentre("NewGamePA");
    driver_.Click(entry.x, entry.y);
    EXPECT_EQ(game().State(), Game::kMissionRunning);
    EXPECT_STREQ(game().CurrentMission().fileName.c_str(), "tm01.ini");
}

TEST_F(GameMouse, TheFullscreenButtonWorksOnEveryScreenAndDuringAStory) {
    driver_.Click(0.965f, 0.965f);  // main menu
    EXPECT_EQ(game().Window().GetAppliedSettings().mode, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(game().Menus().IsOpen());  // the menu did not see it
    driver_.Frame();
    driver_.Command("NewGamePA");
    ASSERT_NE(game().PlayingStory(), nullptr);
    const IGAME::StoryItem* item = game().PlayingStory();
    driver_.Click(0.965f, 0.965f);
    EXPECT_NE(game().Window().GetAppliedSettings().mode, SW_SHOWMAXIMIZED);
    EXPECT_EQ(game().PlayingStory(), item);  // the story did not see it either
}

// The cursor at the very edge scrolls; beyond the client area it does not.
TEST_F(GameMouse, EdgeScrollingByPosition) {
    StartMission();
    struct Case {
        float x, y;
        int axis;  // 0 x, 2 z; -1 none
        float sign;
    };
    const Case cases[] = {
        {1.0f, 0, 0, 1},    {0.95f, 0, 0, 1},  {-1.0f, 0, 0, -1}, {0, 1.0f, 2, 1},
        {0, -0.95f, 2, -1}, {0.85f, 0, -1, 0}, {1.05f, 0, -1, 0}, {0, -1.1f, -1, 0},
    };
    for (const Case& c : cases) {
        driver_.MoveMouse(0, 0);
        driver_.Frame();
        driver_.MoveMouse(c.x, c.y);
        driver_.Frame();  // the mouse reads the position at the end of a frame
        const I3D::Vector3 before = Camera();
        const float dt = game().Clock().dt;  // the mouse step comes before the clock's
        driver_.Frame();
        for (int axis : {0, 2}) {
            const float moved = (&Camera().x)[axis] - (&before.x)[axis];
            const float expected = axis == c.axis ? c.sign * 48 * dt : 0;
            EXPECT_NEAR(moved, expected, 1e-3f) << c.x << ", " << c.y << " axis " << axis;
        }
    }
}

TEST_F(GameMouse, OneWheelNotchZoomsOverSeveralFrames) {
    StartMission();
    ASSERT_TRUE(PushMouseWheelForTests(-1));
    driver_.Frame();  // read at the end of this frame
    float height = Camera().y;
    float lastStep = 0;
    int zooming = 0;
    for (int frame = 0; frame < 40; ++frame) {
        driver_.Frame();
        const float step = height - Camera().y;
        height = Camera().y;
        if (step == 0) continue;
        ++zooming;
        if (zooming > 1) {
            EXPECT_LT(std::fabs(step), std::fabs(lastStep) + 1e-4f);
        }
        lastStep = step;
    }
    EXPECT_GT(zooming, 10);  // smoothWheel decays by 0.9 a frame until 0.01
}

// Picking finds the ground through the quad tree: this one draws its world.
class GameMouseOnTheMap : public GameMouse {
  protected:
    GameMouseOnTheMap() : GameMouse(true) {}
};

TEST_F(GameMouseOnTheMap, ClicksAndDragsReachTheWorldOnlyInAMission) {
    StartMission();
    // The standing unit on the screen through the view of the last frame;
    // then, as a player does, the point near it where the cursor says
    // "select".
    const IGAME::Tank* own = driver_.world().FindUnitByName("Left");
    ASSERT_NE(own, nullptr);
    const I3D::Vector3 p = own->GetPos();
    const I3D::Matrix4& vp = game().Context().viewProjection;
    const float w = p.x * vp.m[0][3] + p.y * vp.m[1][3] + p.z * vp.m[2][3] + vp.m[3][3];
    float sx = (p.x * vp.m[0][0] + p.y * vp.m[1][0] + p.z * vp.m[2][0] + vp.m[3][0]) / w;
    float sy = (p.x * vp.m[0][1] + p.y * vp.m[1][1] + p.z * vp.m[2][1] + vp.m[3][1]) / w;
    ASSERT_LT(std::fabs(sx), 0.9f);
    ASSERT_LT(std::fabs(sy), 0.9f);
    bool found = false;
    for (float d = 0; d < 0.2f && !found; d += 0.01f)
        for (float dy : {-d, d})
            if (!found && driver_.world().Pick({sx, sy + dy}) == own) {
                sy += dy;
                found = true;
            }
    ASSERT_TRUE(found);
    driver_.Click(sx, sy);
    ASSERT_EQ(driver_.world().Selection().Count(), 1);
    EXPECT_EQ(driver_.world().Selection()[0], own);
    EXPECT_EQ(game().MapCursor(2), game().Mouse().CursorTexture());  // select, over the unit
    driver_.RightClick(0.5f, 0.5f);
    EXPECT_EQ(driver_.world().Selection().Count(), 0);
    // From left of Left to right of Right, 32 units apart on the ground.
    driver_.Drag({sx - 0.2f, sy - 0.3f}, {std::min(sx + 0.95f, 0.85f), sy + 0.3f});
    EXPECT_GE(driver_.world().Selection().Count(), 2);  // several at once
    // A click on the ground ahead sends them there.
    const IGAME::Tank* left = own;
    const I3D::Vector3 from = left->GetPos();
    driver_.Click(sx, sy + 0.3f);
    driver_.MoveMouse(0, -0.5f);
    driver_.PlayFor(6.0f);
    EXPECT_GT(left->GetPos().z, from.z + 5);
    // Off the map the same input changes nothing.
    driver_.Command("AbortMission");
    driver_.Frame();
    EXPECT_EQ(game().Mouse().CursorTexture(), game().Mouse().DefaultCursor());
}

TEST_F(GameMouse, AMinimisedWindowKeepsThePositionAndMakesNoEvents) {
    StartMission();
    driver_.MoveMouse(0.3f, 0.4f);
    driver_.Frame();
    ShowWindow(game().Window().GetHWND(), SW_MINIMIZE);
    driver_.MoveMouse(0.9f, -0.9f);
    driver_.PressButton(0);
    driver_.ReleaseButton(0);
    driver_.Frames(3);
    EXPECT_TRUE(std::isfinite(game().Mouse().X()));
    EXPECT_NEAR(game().Mouse().X(), 0.3f, 0.01f);
    EXPECT_NEAR(game().Mouse().Y(), 0.4f, 0.01f);
    EXPECT_EQ(driver_.world().Selection().Count(), 0);
    ShowWindow(game().Window().GetHWND(), SW_SHOWNORMAL);
    driver_.Frames(3);
    EXPECT_EQ(game().State(), Game::kMissionRunning);
}

}  // namespace
