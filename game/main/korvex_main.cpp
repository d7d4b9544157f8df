// Korvex: the game's one object and its entry function.

#include <unistd.h>

#include <climits>
#include <string>

#include "engine/platform/win_types.h"
#include "game/app/game.h"
#include "game/app/game_entry.h"

namespace {

// Every data path and log file is relative to the program's own folder. The
// game object's window empties "Direct3D.txt" as it is built, so the folder
// is entered before the game object exists: both are made by the statics of
// this file, in this order.
bool EnterProgramFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = 0;
    std::string folder(path);
    size_t slash = folder.rfind('/');
    return slash != std::string::npos && chdir(folder.substr(0, slash + 1).c_str()) == 0;
}

const bool g_inProgramFolder = EnterProgramFolder();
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
