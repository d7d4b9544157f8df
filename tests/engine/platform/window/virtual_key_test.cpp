// Every key the game and the viewer act on becomes the virtual-key code
// their key handling expects, the numeric pad with and without NumLock.

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

namespace I3D::Windows {
// Declared by hand instead of through an include, so the parameter types must match the definition
// exactly or the test does not link.
int VirtualKeyOf(SDL_Scancode scancode, SDL_Keycode symbol, Uint16 modifiers);
}

namespace {

// One key press and the code it must give. The scancode is the key's place on the board and the
// symbol is what the layout puts there; the name serves only to identify a failing row.
struct KeyCase {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode symbol;
    bool numLock;
    int expected;
};

// Short names that keep the NumLock column of the table readable.
constexpr bool kOn = true, kOff = false;

// Pad digits and the point appear twice with the same scancode and symbol, so only the modifier
// can tell the rows apart: pad 7 gives 36, the code of Home, without NumLock and 103 with it. With
// NumLock, digit n gives 96 + n. Letters expect the capital's ASCII code although the symbol is
// the small letter: SDLK_e is 101 and must become 69, since 101 is already the code of pad 5.
// Function key n gives 111 + n.
const KeyCase kKeys[] = {
    {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kOff, 27},
    {"Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kOff, 33},
    {"Page Down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kOff, 34},
    {"End", SDL_SCANCODE_END, SDLK_END, kOff, 35},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, kOff, 36},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kOff, 37},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, kOff, 38},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kOff, 39},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kOff, 40},
    {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, kOff, 45},
    {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, kOff, 46},
    // The pad without NumLock: the navigation keys, 5 is "clear".
    {"pad 0 off", SDL_SCANCODE_KP_0, SDLK_KP_0, kOff, 45},
    {"pad 1 off", SDL_SCANCODE_KP_1, SDLK_KP_1, kOff, 35},
    {"pad 2 off", SDL_SCANCODE_KP_2, SDLK_KP_2, kOff, 40},
    {"pad 3 off", SDL_SCANCODE_KP_3, SDLK_KP_3, kOff, 34},
    {"pad 4 off", SDL_SCANCODE_KP_4, SDLK_KP_4, kOff, 37},
    {"pad 5 off", SDL_SCANCODE_KP_5, SDLK_KP_5, kOff, 12},
    {"pad 6 off", SDL_SCANCODE_KP_6, SDLK_KP_6, kOff, 39},
    {"pad 7 off", SDL_SCANCODE_KP_7, SDLK_KP_7, kOff, 36},
    {"pad 8 off", SDL_SCANCODE_KP_8, SDLK_KP_8, kOff, 38},
    {"pad 9 off", SDL_SCANCODE_KP_9, SDLK_KP_9, kOff, 33},
    {"pad point off", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kOff, 46},
    // With NumLock: the pad's own codes.
    {"pad 0 on", SDL_SCANCODE_KP_0, SDLK_KP_0, kOn, 96},
    {"pad 1 on", SDL_SCANCODE_KP_1, SDLK_KP_1, kOn, 97},
    {"pad 2 on", SDL_SCANCODE_KP_2, SDLK_KP_2, kOn, 98},
    {"pad 3 on", SDL_SCANCODE_KP_3, SDLK_KP_3, kOn, 99},
    {"pad 4 on", SDL_SCANCODE_KP_4, SDLK_KP_4, kOn, 100},
    {"pad 5 on", SDL_SCANCODE_KP_5, SDLK_KP_5, kOn, 101},
    {"pad 6 on", SDL_SCANCODE_KP_6, SDLK_KP_6, kOn, 102},
    {"pad 7 on", SDL_SCANCODE_KP_7, SDLK_KP_7, kOn, 103},
    {"pad 8 on", SDL_SCANCODE_KP_8, SDLK_KP_8, kOn, 104},
    {"pad 9 on", SDL_SCANCODE_KP_9, SDLK_KP_9, kOn, 105},
    {"pad point on", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kOn, 110},
    // The operators do not depend on NumLock.
    {"pad multiply off", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, kOff, 106},
    {"pad multiply on", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, kOn, 106},
    {"pad add off", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, kOff, 107},
    {"pad add on", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, kOn, 107},
    {"pad subtract off", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, kOff, 109},
    {"pad subtract on", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, kOn, 109},
    {"pad divide off", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, kOff, 111},
    {"pad divide on", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, kOn, 111},
    {"E", SDL_SCANCODE_E, SDLK_e, kOff, 69},
    {"P", SDL_SCANCODE_P, SDLK_p, kOff, 80},
    {"Q", SDL_SCANCODE_Q, SDLK_q, kOff, 81},
    {"R", SDL_SCANCODE_R, SDLK_r, kOff, 82},
    {"S", SDL_SCANCODE_S, SDLK_s, kOff, 83},
    {"T", SDL_SCANCODE_T, SDLK_t, kOff, 84},
    {"U", SDL_SCANCODE_U, SDLK_u, kOff, 85},
    {"W", SDL_SCANCODE_W, SDLK_w, kOff, 87},
    // Letters follow the layout: the key where a German board has Z.
    {"layout letter", SDL_SCANCODE_Y, SDLK_z, kOff, 90},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, kOff, 112},
    {"F2", SDL_SCANCODE_F2, SDLK_F2, kOff, 113},
    {"F3", SDL_SCANCODE_F3, SDLK_F3, kOff, 114},
    {"F4", SDL_SCANCODE_F4, SDLK_F4, kOff, 115},
    {"F5", SDL_SCANCODE_F5, SDLK_F5, kOff, 116},
    {"F6", SDL_SCANCODE_F6, SDLK_F6, kOff, 117},
    {"F8", SDL_SCANCODE_F8, SDLK_F8, kOff, 119},
};

}  // namespace

TEST(VirtualKeys, EveryKeyTheProgramsUse) {
    for (const KeyCase& k : kKeys) {
        // NumLock is the only modifier the table exercises; Shift has a test of its own below.
        const Uint16 mod = k.numLock ? KMOD_NUM : KMOD_NONE;
        // A mismatch does not stop the loop, so one run reports every wrong row by name.
        EXPECT_EQ(I3D::Windows::VirtualKeyOf(k.scancode, k.symbol, mod), k.expected) << k.name;
    }
}

// Shift undoes NumLock on the pad, so looking at the NumLock bit alone is not enough to choose
// between the two sets of codes.
TEST(VirtualKeys, ShiftWithNumLockGivesTheNavigationKeys) {
    // SDL reports modifiers as separate bits, and both are set here.
    const Uint16 mod = KMOD_NUM | KMOD_LSHIFT;
    // The same key with NumLock alone gives 104 in the table; with Shift held it is Up again.
    EXPECT_EQ(I3D::Windows::VirtualKeyOf(SDL_SCANCODE_KP_8, SDLK_KP_8, mod), 38);
    // The point is no digit but follows the same rule: 46 here, against 110 with NumLock alone.
    EXPECT_EQ(I3D::Windows::VirtualKeyOf(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, mod), 46);
}
