#pragma once
// Plays the whole game in a test: one KX::Game on the headless device, in a
// folder of its own that links to the run folder's data files, with a scripted wall
// clock (every frame lasts frameSeconds). Keys and the mouse reach the game
// through the platform's own paths: keys as window messages posted to the
// game's window, the mouse as the system events its input reads and the
// cursor position the window layer reports. The pump before each frame is
// the entry function's own message loop.
//
//   GameDriver driver;                  // Create has run: main menu
//   driver.Command("NewGamePA");        // as a menu entry would
//   driver.SkipStory();                 // Escape until no item plays
//   driver.Click(0.0f, -0.2f);          // normalised screen point
//   driver.Frames(100);
//   EXPECT_EQ(driver.game().State(), KX::Game::kMissionRunning);
//
// One driver at a time per process: the game, the window layer and the
// clock are process-wide.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/matrix.h"
#include "game/app/game.h"

namespace KorvexTest {

class GameDriver {
  public:
    struct Options {
        double frameSeconds = 0.05;
        // Run Create in the constructor (off: call Start yourself, after
        // changing the folder's data).
        bool start = true;
        // The world drawn into the quad tree, as in the game; off, missions
        // start several times faster (no ground pictures) and draw no world.
        bool drawnWorld = true;
        // The gl device on a real display instead of the headless one
        // (benchmarks; the mouse helpers then need real input).
        bool glDevice = false;
        // The headless device logs every draw with its whole state, up to
        // tens of megabytes; off for long runs that read none of it (memory
        // benchmarks, where the log would be counted as the game's).
        bool deviceLog = true;
    };

    GameDriver();
    explicit GameDriver(const Options& options);
    ~GameDriver();
    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;

    // Create, as the entry function calls it.
    void Start();
    KX::Game& game() { return *game_; }
    IGAME::World& world() { return game_->World(); }
    // The folder the game runs in (the working directory meanwhile).
    const std::filesystem::path& Folder() const { return folder_; }
    // Writes a data file into the folder ("Missions/pa01.ini"), or removes
    // one; the run folder's files are never changed.
    void WriteFile(std::string_view name, std::string_view content) const;
    void RemoveFile(std::string_view name) const;
    std::string ReadFile(std::string_view name) const;

    // The message pump of the entry function, then one MainLoop.
    void Frame();
    void Frames(int count);
    // Frames until the game time has gained seconds.
    void PlayFor(float seconds);
    // True once the quit message has come out of the pump.
    bool QuitPosted() const { return quit_; }

    // A key press (WM_KEYDOWN with the virtual-key code), served by the next frame.
    void PressKey(uint8_t virtualKey);
    // PressKey and one frame.
    void Key(uint8_t virtualKey);
    // A command as a menu entry or a mission event sends it.
    void Command(const char* text);
    // Escape until no story item plays (at most limit presses).
    void SkipStory(int limit = 64);

    // The cursor at a normalised point of the client area (x -1 left .. 1
    // right, y -1 bottom .. 1 top); points beyond +-1 lie outside it.
    void MoveMouse(float x, float y);
    // The cursor at client pixels.
    void MoveMousePixels(int x, int y);
    void PressButton(int button);
    void ReleaseButton(int button);
    // Moves there, presses and releases the left button; frames until the
    // game has served the click.
    void Click(float x, float y);
    void RightClick(float x, float y);
    // Press at from, one frame per step towards to, release at to.
    void Drag(I3D::Vector2 from, I3D::Vector2 to, int steps = 4);
    // Whether the game's window has the keyboard focus.
    void SetFocused(bool focused);

    // The client pixel of a normalised point.
    POINT ClientPixel(float x, float y) const;

  private:
    void LinkData();

    Options options_;
    std::filesystem::path folder_;
    std::filesystem::path previousFolder_;
    std::unique_ptr<KX::Game> game_;
    bool quit_ = false;
};

}  // namespace KorvexTest
