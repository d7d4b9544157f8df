#pragma once
// Virtual-key codes of the keyboard: the numeric pad follows the scan code
// and NumLock, letters and digits the key's symbol (so they follow the
// keyboard layout), everything else the scan code. 0 for keys without one.

#include <SDL_keyboard.h>

namespace I3D::Windows {

int VirtualKeyOf(SDL_Scancode scancode, SDL_Keycode symbol, Uint16 modifiers);

}  // namespace I3D::Windows
