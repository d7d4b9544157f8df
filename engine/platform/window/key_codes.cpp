/*
 * Translates an SDL key event into one Win32 virtual-key code by trying three sources in turn. The
 * numeric pad is looked up first by scan code, with NumLock and Shift choosing between digits and
 * navigation. Letters and digits then go by the layout's symbol, and what is left goes through a
 * table of named keys. The order matters, since the first source that recognises the key decides.
 * Nothing is stored between calls, so the result depends on the arguments alone.
 */
#include "engine/platform/window/key_codes.h"

#include "engine/platform/win_types.h"

namespace I3D::Windows {

namespace {

// The pad without NumLock (or with Shift) sends the navigation keys.
int KeypadKey(SDL_Scancode scancode, bool digits) {
    switch (scancode) {
        case SDL_SCANCODE_KP_MULTIPLY:
            return int(VK_MULTIPLY);
        case SDL_SCANCODE_KP_PLUS:
            return int(VK_ADD);
        case SDL_SCANCODE_KP_MINUS:
            return int(VK_SUBTRACT);
        case SDL_SCANCODE_KP_DIVIDE:
            return int(VK_DIVIDE);
        // The pad's Enter is not told apart from the main one.
        case SDL_SCANCODE_KP_ENTER:
            return int(VK_RETURN);
        case SDL_SCANCODE_KP_PERIOD:
            return digits ? int(VK_DECIMAL) : int(VK_DELETE);
        default:
            break;
    }
    // Returns -1 for a key outside the pad, so that the caller goes on to the other sources. The
    // range test relies on SDL numbering KP_1 to KP_9 and KP_0 consecutively.
    if (scancode < SDL_SCANCODE_KP_1 || scancode > SDL_SCANCODE_KP_0) return -1;
    // SDL orders the pad 1 … 9, 0.
    int digit = scancode == SDL_SCANCODE_KP_0 ? 0 : int(scancode - SDL_SCANCODE_KP_1) + 1;
    if (digits) return int(VK_NUMPAD0) + digit;
    // Indexed by the digit printed on the key: 7 gives VK_HOME, 0 gives VK_INSERT, and 5, which
    // has no direction, gives VK_CLEAR.
    static const int navigation[10] = {int(VK_INSERT), int(VK_END),   int(VK_DOWN),  int(VK_NEXT),
                                       int(VK_LEFT),   int(VK_CLEAR), int(VK_RIGHT), int(VK_HOME),
                                       int(VK_UP),     int(VK_PRIOR)};
    return navigation[digit];
}

int NamedKey(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE:
            return int(VK_ESCAPE);
        case SDL_SCANCODE_RETURN:
            return int(VK_RETURN);
        case SDL_SCANCODE_SPACE:
            return int(VK_SPACE);
        case SDL_SCANCODE_TAB:
            return int(VK_TAB);
        case SDL_SCANCODE_BACKSPACE:
            return int(VK_BACK);
        case SDL_SCANCODE_PAGEUP:
            return int(VK_PRIOR);
        case SDL_SCANCODE_PAGEDOWN:
            return int(VK_NEXT);
        case SDL_SCANCODE_END:
            return int(VK_END);
        case SDL_SCANCODE_HOME:
            return int(VK_HOME);
        case SDL_SCANCODE_LEFT:
            return int(VK_LEFT);
        case SDL_SCANCODE_UP:
            return int(VK_UP);
        case SDL_SCANCODE_RIGHT:
            return int(VK_RIGHT);
        case SDL_SCANCODE_DOWN:
            return int(VK_DOWN);
        case SDL_SCANCODE_INSERT:
            return int(VK_INSERT);
        case SDL_SCANCODE_DELETE:
            return int(VK_DELETE);
        case SDL_SCANCODE_PAUSE:
            return int(VK_PAUSE);
        case SDL_SCANCODE_CAPSLOCK:
            return int(VK_CAPITAL);
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return int(VK_NUMLOCK);
        // Left and right modifiers share one code, so the side is lost here.
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return int(VK_SHIFT);
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return int(VK_CONTROL);
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return int(VK_MENU);
        default:
            break;
    }
    // F5 is four after F1, giving 0x70 + 4 = 0x74. Keys past F12 fall through to 0.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return int(VK_F1) + int(scancode - SDL_SCANCODE_F1);
    return 0;
}

}  // namespace

int VirtualKeyOf(SDL_Scancode scancode, SDL_Keycode symbol, Uint16 modifiers) {
    // Shift turns digits off but does not turn them on: without NumLock the pad navigates whether
    // Shift is held or not.
    bool digits = (modifiers & KMOD_NUM) && !(modifiers & KMOD_SHIFT);
    int pad = KeypadKey(scancode, digits);
    if (pad >= 0) return pad;
    // SDL's letter symbols are lower case, while virtual-key codes use upper-case ASCII. Going by
    // symbol means the key labelled A on a French layout gives 'A', although it sits where a US
    // keyboard has Q.
    if (symbol >= SDLK_a && symbol <= SDLK_z) return 'A' + int(symbol - SDLK_a);
    if (symbol >= SDLK_0 && symbol <= SDLK_9) return '0' + int(symbol - SDLK_0);
    return NamedKey(scancode);
}

}  // namespace I3D::Windows
