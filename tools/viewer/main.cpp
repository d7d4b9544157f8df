// Flarebox, the particle-effect viewer. It runs from the game's folder and
// reads the game's effect library and textures.

#include "engine/platform/program_folder.h"
#include "engine/platform/window/win_window.h"
#include "tools/viewer/flarebox.h"

int main() {
    I3D::EnterProgramFolder();
    Flarebox::Flarebox viewer;
    return Flarebox::Run(viewer, GetModuleHandleA(nullptr), SW_SHOWNORMAL);
}
