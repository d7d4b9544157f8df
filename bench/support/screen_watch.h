#pragma once
// What the X server shows of a process's window, for benchmarks that start
// the real program and wait for a picture. The X library stays inside the
// source file: its macros clash with ordinary names of the game.

#include <sys/types.h>

#include <memory>
#include <optional>

namespace KorvexBench {

class ScreenWatch {
  public:
    // Connects to the display of the environment.
    ScreenWatch();
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    bool Open() const;
    // The viewable top-level window the process owns, if it has one yet.
    std::optional<unsigned long> ViewableWindowOf(pid_t pid);
    // Whether the window shows the shipped main menu's panel.
    bool ShowsMainMenu(unsigned long window);

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace KorvexBench
