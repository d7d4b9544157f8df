// Korvex: the game's one object and its entry function.

#include "engine/platform/memory_policy.h"
#include "engine/platform/program_folder.h"
#include "engine/platform/win_types.h"
#include "game/app/game.h"
#include "game/app/game_entry.h"

namespace {

// Every data path and log file is relative to the program's own folder. The
// game object's window empties "Direct3D.txt" as it is built, so the folder
// is entered before the game object exists: both are made by the statics of
// this file, in this order. The memory policy comes first, before anything
// large is allocated.
const bool g_inProgramFolder = (I3D::SetMemoryPolicy(), I3D::EnterProgramFolder(), true);
// Destroyed when the entry function returns, while the process-wide parts it
// uses (window registry, caches) still exist: they are made later than the
// game and would go first at exit.
KX::Game* const g_game = new KX::Game;

}  // namespace

int main() {
    (void)g_inProgramFolder;
    const int result = KX::RunGame(*g_game, SW_SHOWNORMAL);
    delete g_game;
    return result;
}
