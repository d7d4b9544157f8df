#pragma once
// The program's entry: start the game, pump window messages and run a
// frame whenever none is waiting, until the quit message. Whatever failure
// reaches it is fatal: one line in "Error.txt", the window back from
// full-screen, and the crash dialog.

#include <cstdint>
#include <exception>

namespace KX {

class Game;

// 0 after the quit message, -1 after a fatal error.
int RunGame(Game& game, int32_t showCommand);

// The fatal report of failure; returns -1 for the entry function.
int ReportFatal(Game& game, std::exception_ptr failure);

}  // namespace KX
