// Commands of menus and events, the screens and music that go with them,
// Escape in every situation, and the keys.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/d3d/headless_device.h"
#include "game/app/support/game_driver.h"
#include "game/app/support/test_mission.h"

namespace {

using KorvexTest::GameDriver;
using KX::Game;
using Music = std::vector<std::string>;

// Gives "" when no menu is open, so that a table row can expect "no menu" with the same string
// comparison it uses for a menu's file name.
const char* OpenMenuFile(Game& game) {
    return game.Menus().IsOpen() ? game.Menus().LoadInfo().file : "";
}

// googletest builds this fixture anew for each test, so every test gets a freshly started game and
// may leave any state, menu or music behind. The small test missions take the place of the shipped
// ones: NewGamePA opens the first one with its orders and story, and tm02.ini follows it.
class GameCommands : public ::testing::Test {
  protected:
    GameCommands() : driver_(KorvexTest::TestMissionOptions()) {
        // The missions go in before Start, so the game finds them in place from its first frame.
        KorvexTest::InstallTestMissions(driver_);
        driver_.Start();
    }
    Game& game() { return driver_.game(); }
    const char* MissionFile() { return game().CurrentMission().fileName.c_str(); }

    GameDriver driver_;
};

TEST_F(GameCommands, StartUpPlaysTheThemeOnTheMainMenu) {
    EXPECT_EQ(game().State(), Game::kMainMenu);
    EXPECT_STREQ(OpenMenuFile(game()), "MainMenu.ini");
    // The menu shown at start-up carries no data object, unlike the same menu when Escape opens it
    // (see EscapeInEverySituation).
    EXPECT_EQ(game().Menus().LoadInfo().data, nullptr);
    EXPECT_EQ(game().Music(), Music{"Music\\Brakmoor Theme.wav"});
}

// Each command in any letter case, from the main menu or a running mission.
TEST_F(GameCommands, EachCommandSetsItsStateScreenAndMusic) {
    struct Case {
        const char* command;
        bool inMission;
        int32_t state;
        const char* menu;  // "" for none open
        Music music;
    };
    const Music result{"Music\\Song 1.wav"};
    const Music mission{"Music\\Song 2.wav"};
    // The credits expect a list of two tracks, in this order; the other lists here hold one track
    // each.
    const Music credits{"Music\\Brakmoor Theme.wav", "Music\\Song 2.wav"};
    const Case cases[] = {
        {"MissionComplete", true, Game::kMissionDecided, "MissionComplete.ini", result},
        {"missioncomplete", true, Game::kMissionDecided, "MissionComplete.ini", result},
        {"MISSIONFAILED", true, Game::kMissionDecided, "MissionFailed.ini", result},
        {"MissionRepeat", true, Game::kMissionRunning, "Orders.ini", mission},
        {"NewGamePA", false, Game::kMissionRunning, "Orders.ini", mission},
        {"newgameis", false, Game::kMissionRunning, "Orders.ini", mission},
        {"Credits", false, Game::kCredits, "", credits},
        {"AbortMission", true, Game::kMainMenu, "MainMenu.ini", Music{"Music\\Song 2.wav"}},
    };
    for (const Case& c : cases) {
        // Brings the game back to the main menu whatever the row before left. The music is not
        // reset by this: as the last row of the table shows, aborting a mission leaves the
        // mission's track in place.
        driver_.Command("AbortMission");
        // Rows marked inMission need a running mission first; NewGamePA also opens Orders.ini,
        // which the command under test must then replace or keep.
        if (c.inMission) driver_.Command("NewGamePA");
        driver_.Command(c.command);
        EXPECT_EQ(game().State(), c.state) << c.command;
        EXPECT_STREQ(OpenMenuFile(game()), c.menu) << c.command;
        EXPECT_EQ(game().Music(), c.music) << c.command;
    }
}

// Walks the whole test chain: the first mission leads to tm02.ini, which has no successor, so the
// second NextMission ends in the credits instead of a mission.
TEST_F(GameCommands, NextMissionFollowsTheChainAndEndsInTheCredits) {
    driver_.Command("NewGamePA");
    driver_.Command("MissionComplete");
    driver_.Command("NextMission");
    EXPECT_STREQ(MissionFile(), "tm02.ini");
    EXPECT_EQ(game().State(), Game::kMissionRunning);
    EXPECT_FALSE(game().Menus().IsOpen());  // tm02 has no orders
    driver_.Command("MissionComplete");
    driver_.Command("NextMission");
    EXPECT_EQ(game().State(), Game::kCredits);
    EXPECT_FALSE(game().Menus().IsOpen());
    EXPECT_GT(game().Credits().LineCount(), 0);
}

TEST_F(GameCommands, OtherTextsDoNothing) {
    driver_.Command("NewGamePA");
    const float camera = driver_.world().Camera().Position().z;
    // Near misses of real commands: a part of one, one with a letter too many, one with a leading
    // space, and a menu's name. A command must match as a whole, apart from letter case.
    for (const char* text : {"", "Mission", "MissionCompleteX", " Quit", "orders", "NewGame"}) {
        driver_.Command(text);
        EXPECT_EQ(game().State(), Game::kMissionRunning) << text;
        EXPECT_STREQ(OpenMenuFile(game()), "Orders.ini") << text;
    }
    // A null text is passed to the command object directly and must be ignored like the texts
    // above.
    game().Commands().Command(nullptr);
    EXPECT_EQ(driver_.world().Camera().Position().z, camera);
    // A quit shows only once a frame has run, so this frame comes before the check that none of
    // the texts posted one. The real command below then shows that the check can trip.
    driver_.Frame();
    EXPECT_FALSE(driver_.QuitPosted());
    driver_.Command("quit");
    driver_.Frame();
    EXPECT_TRUE(driver_.QuitPosted());
}

// The command only sets a pending flag; the window keeps its mode until the next frame carries out
// the switch and clears the flag.
TEST_F(GameCommands, ToggleFullscreenWaitsForTheNextFrame) {
    driver_.Command("ToggleFullscreen");
    EXPECT_TRUE(game().PendingFullscreenToggle());
    EXPECT_NE(game().Window().GetAppliedSettings().mode, SW_SHOWMAXIMIZED);
    driver_.Frame();
    EXPECT_FALSE(game().PendingFullscreenToggle());
    EXPECT_EQ(game().Window().GetAppliedSettings().mode, SW_SHOWMAXIMIZED);
}

TEST_F(GameCommands, OrdersTextComesFromTheCurrentMission) {
    EXPECT_EQ(game().Data().GetText("notes"), nullptr);
    driver_.Command("NewGamePA");
    EXPECT_STREQ(game().Data().GetText("ORDERS"), "Hold the field.");
    // Compared by address: the orders menu must read from the game's own data object, the one that
    // answered GetText above.
    EXPECT_EQ(game().Menus().LoadInfo().data, &game().Data());
}

// Escape, situation by situation, in the order a player meets them.
TEST_F(GameCommands, EscapeInEverySituation) {
    // The start-up menu has to be closed first, or Escape would meet an open menu and do nothing.
    game().Menus().Close();
    driver_.Key(VK_ESCAPE);  // main menu, nothing open: the main menu with data
    EXPECT_STREQ(OpenMenuFile(game()), "MainMenu.ini");
    EXPECT_EQ(game().Menus().LoadInfo().data, &game().Data());

    driver_.Command("NewGamePA");
    // Fatal, because the loop below reads the name of the playing item through this pointer.
    ASSERT_NE(game().PlayingStory(), nullptr);
    // A story item plays: Escape skips exactly that item, menus untouched
    // (Second lasts 0 s: it plays for the frame it starts in).
    for (const char* next : {"Third"}) {
        // The orders menu is open while the story plays, so this also shows that the story is
        // served before the menu.
        driver_.Key(VK_ESCAPE);
        ASSERT_NE(game().PlayingStory(), nullptr);
        EXPECT_STREQ(game().PlayingStory()->name.c_str(), next);
        EXPECT_STREQ(OpenMenuFile(game()), "Orders.ini");
    }
    // Third is the last item, so skipping it ends the story: no item plays any more.
    driver_.Key(VK_ESCAPE);
    EXPECT_EQ(game().PlayingStory(), nullptr);
    EXPECT_STREQ(game().News().Text(), "Third page");  // ending the story keeps the page

    driver_.Key(VK_ESCAPE);  // a menu is open: nothing
    EXPECT_STREQ(OpenMenuFile(game()), "Orders.ini");
    game().Menus().Close();
    driver_.Key(VK_ESCAPE);  // a mission runs, nothing open: the game menu
    EXPECT_STREQ(OpenMenuFile(game()), "MainGame.ini");
    EXPECT_EQ(game().State(), Game::kMissionRunning);

    driver_.Command("Credits");
    driver_.Key(VK_ESCAPE);  // the credits: back to the main menu
    EXPECT_EQ(game().State(), Game::kMainMenu);
    EXPECT_STREQ(OpenMenuFile(game()), "MainMenu.ini");
}

// Covers both ways out of a running mission. A story left playing would swallow the Escape below,
// and the credits would stay on the screen. The Escape also leaves the game on the main menu for
// the next pass.
TEST_F(GameCommands, LeavingAMissionEndsItsStory) {
    for (const char* leave : {"AbortMission", "Credits"}) {
        driver_.Command("NewGamePA");
        ASSERT_NE(game().PlayingStory(), nullptr);
        driver_.Command(leave);
        EXPECT_EQ(game().PlayingStory(), nullptr) << leave;
        driver_.Key(VK_ESCAPE);  // reaches the screen, not an unseen story
        EXPECT_EQ(game().State(), Game::kMainMenu) << leave;
    }
}

// Map keys move the camera only while a mission runs; the others act on
// every screen.
TEST_F(GameCommands, MapKeysActOnlyInAMission) {
    struct Case {
        uint8_t key;
        int axis;  // 0..2 position x, y, z; 3..5 angles
        float delta;
    };
    const Case cases[] = {
        {VK_LEFT, 0, -4},
        {uint8_t(VK_NUMPAD0 + 4), 0, -4},
        {VK_RIGHT, 0, 4},
        {uint8_t(VK_NUMPAD0 + 6), 0, 4},
        {VK_UP, 2, 4},
        {uint8_t(VK_NUMPAD0 + 8), 2, 4},
        {VK_DOWN, 2, -4},
        {uint8_t(VK_NUMPAD0 + 2), 2, -4},
        {VK_HOME, 1, 4},
        {uint8_t(VK_NUMPAD0 + 7), 1, 4},
        {VK_END, 1, -4},
        {uint8_t(VK_NUMPAD0 + 1), 1, -4},
        {VK_PRIOR, 3, -0.02f},
        {VK_NUMPAD9, 3, -0.02f},
        {VK_NEXT, 3, 0.02f},
        {uint8_t(VK_NUMPAD0 + 3), 3, 0.02f},
        {VK_INSERT, 4, -0.02f},
        {VK_NUMPAD0, 4, -0.02f},
        {VK_DELETE, 4, 0.02f},
        {VK_DECIMAL, 4, 0.02f},
        {VK_MULTIPLY, 5, -0.02f},
        {VK_DIVIDE, 5, 0.02f},
    };
    // Reads one of six camera values: the first three axes come from the position, the rest from
    // the angles, counted on from x. Axis 4, for example, takes the angles and 4 % 3 = 1, which is
    // y.
    auto read = [&](int axis) {
        const IGAME::WorldCamera& camera = driver_.world().Camera();
        const I3D::Vector3& v = axis < 3 ? camera.Position() : camera.Angles();
        return (&v.x)[axis % 3];
    };
    driver_.Command("NewGamePA");
    driver_.SkipStory();
    driver_.Command("Credits");
    for (const Case& c : cases) {
        // Read again for each key, since the keys before it may have moved the camera. Off the
        // mission the value must stay exactly equal; in the mission a small tolerance allows for
        // float rounding.
        const float before = read(c.axis);
        driver_.Key(c.key);
        EXPECT_EQ(read(c.axis), before) << int(c.key) << " on the credits";
    }
    driver_.Command("NewGamePA");
    driver_.SkipStory();
    for (const Case& c : cases) {
        const float before = read(c.axis);
        driver_.Key(c.key);
        EXPECT_NEAR(read(c.axis), before + c.delta, 1e-4f) << int(c.key);
    }
    // Zoom along the view: the camera comes closer to the ground and back.
    const float height = read(1);
    driver_.Key(VK_ADD);
    EXPECT_LT(read(1), height);
    driver_.Key(VK_SUBTRACT);
    // The tolerance is wider than for the single axes, because the way in and back runs along the
    // view and not along one axis.
    EXPECT_NEAR(read(1), height, 1e-3f);
}

TEST_F(GameCommands, OverlayAndToggleKeys) {
    struct Overlay {
        uint8_t keys[2];
        // A pointer to the accessor, so that each row can name its overlay; the profiler itself is
        // fetched from the game just before the key is pressed.
        I3D::Profiler& (Game::*profiler)();
        bool mapKey;
    };
    const Overlay overlays[] = {
        {{'S', uint8_t(VK_F1 + 3)}, &Game::GameProfiler, false},
        {{'Q', uint8_t(VK_F1 + 1)}, &Game::QuadTreeOverlay, true},
        {{'R', uint8_t(VK_F1 + 2)}, &Game::WorldRenderOverlay, true},
        {{'E', uint8_t(VK_NUMPAD0 + 5)}, &Game::WorldPhysicsOverlay, true},
    };
    for (bool inMission : {false, true}) {
        if (inMission) driver_.Command("NewGamePA");
        for (const Overlay& o : overlays)
            for (uint8_t key : o.keys) {
                I3D::Profiler& profiler = (game().*o.profiler)();
                const bool before = profiler.visible;
                driver_.Key(key);
                // A map key flips its overlay only in a mission, any other key everywhere. On the
                // menu 'Q' must leave the overlay as it was, while 'S' flips it. Both keys of a
                // row do the same, so where they work the second undoes the first.
                EXPECT_EQ(profiler.visible, (inMission || !o.mapKey) ? !before : before)
                    << int(key) << (inMission ? " in a mission" : " on the menu");
            }
    }
}

TEST_F(GameCommands, PauseDebugOrdersAndWireframeKeysWorkEverywhere) {
    IDirect3DDevice8* device = game().Window().GetDevice();
    // Asks the device itself, so the test sees that the switch reached the render state and not
    // just the game's flag. The start value 0 is no valid fill mode, so a call that writes nothing
    // fails both comparisons.
    auto fillMode = [&] {
        DWORD mode = 0;
        device->GetRenderState(D3DRS_FILLMODE, &mode);
        return mode;
    };
    for (bool inMission : {false, true}) {
        if (inMission) driver_.Command("NewGamePA");
        // Each key is pressed twice, on and off again, so the next key starts from the same state.
        for (uint8_t key : {uint8_t('P'), uint8_t(VK_F1)}) {
            driver_.Key(key);
            EXPECT_TRUE(game().Clock().paused);
            driver_.Key(key);
            EXPECT_FALSE(game().Clock().paused);
        }
        for (uint8_t key : {uint8_t('U'), uint8_t(uint8_t(VK_F1 + 5))}) {
            driver_.Key(key);
            EXPECT_TRUE(game().ShowsDebugText());
            driver_.Key(key);
            EXPECT_FALSE(game().ShowsDebugText());
        }
        for (uint8_t key : {uint8_t('W'), uint8_t(uint8_t(VK_F1 + 7))}) {
            driver_.Key(key);
            EXPECT_TRUE(game().Wireframe());
            EXPECT_EQ(fillMode(), DWORD(D3DFILL_WIREFRAME));
            driver_.Key(key);  // twice restores solid filling
            EXPECT_FALSE(game().Wireframe());
            EXPECT_EQ(fillMode(), DWORD(D3DFILL_SOLID));
        }
        for (uint8_t key : {uint8_t('T'), uint8_t(uint8_t(VK_F1 + 4))}) {
            // NewGamePA has already opened Orders.ini; without closing it the check would pass
            // even if the key did nothing.
            game().Menus().Close();
            driver_.Key(key);
            EXPECT_STREQ(OpenMenuFile(game()), "Orders.ini");
        }
    }
}

TEST_F(GameCommands, KeysOfAFrameAreServedInOrderBeforeItsSimulation) {
    driver_.Command("NewGamePA");
    driver_.SkipStory();
    const float x = driver_.world().Camera().Position().x;
    // PressKey only queues a key, so the single Frame below serves all three. Each VK_RIGHT adds 4
    // to x, which makes 8 in total: the pause between them does not stop the second one.
    driver_.PressKey(VK_RIGHT);
    driver_.PressKey('P');
    driver_.PressKey(VK_RIGHT);
    const float now = game().Clock().now;
    driver_.Frame();
    EXPECT_NEAR(driver_.world().Camera().Position().x, x + 8, 1e-4f);
    EXPECT_EQ(game().Clock().now, now);  // paused before this frame's clock
}

}  // namespace
