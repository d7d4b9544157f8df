/*
 * Keeps menu bars and pop-ups as plain data and lets the keyboard drive them. State() owns the
 * menus and pairs windows with bars; a handle is simply a menu's address, and Known tells whether
 * it is still in the owned list. SetMenu attaches a bar and registers OnKey, which turns key
 * presses into WM_COMMAND messages, either directly for a shortcut or through a message box that
 * OpenPopup builds from a pop-up's items.
 */
#include "engine/platform/win_menu.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/text_format.h"
#include "engine/platform/sdl_event_hooks.h"
#include "engine/platform/win_dialogs.h"
#include "engine/platform/win_window.h"
#include "engine/platform/window/window_system.h"

struct PlatformMenu {
    // An entry carries either a command id or a pop-up: AppendMenuA fills one and leaves the other
    // at zero or null.
    struct Item {
        UINT flags = 0;
        uint32_t id = 0;
        std::string text;
        HMENU popup = nullptr;
    };
    bool isPopup = false;
    std::vector<Item> items;
};

namespace {

struct MenuState {
    std::vector<std::unique_ptr<PlatformMenu>> menus;
    std::vector<std::pair<HWND, HMENU>> bars;
    int observer = 0;
};

// Allocated once and not deleted, so the lists remain valid for calls made while static objects
// are destroyed at exit.
MenuState& State() {
    static auto* state = new MenuState;
    return *state;
}

// Compares addresses without reading through the handle, so a null handle or one no longer listed
// yields null.
PlatformMenu* Known(HMENU menu) {
    for (auto& m : State().menus)
        if (m.get() == menu) return menu;
    return nullptr;
}

HMENU NewMenu(bool popup) {
    State().menus.push_back(std::make_unique<PlatformMenu>());
    State().menus.back()->isPopup = popup;
    return State().menus.back().get();
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() >= n && I3D::EqualsNoCase(std::string_view(text).substr(0, n), prefix);
}

// Searches only windows that have a bar, and asks for the live window before touching its SDL
// handle, because a pair can outlast its window.
HWND WindowOfSdl(Uint32 sdlId) {
    for (auto& [window, bar] : State().bars) {
        PlatformWindow* live = I3D::Windows::Live(window);
        if (live && live->sdl && SDL_GetWindowID(live->sdl) == sdlId) return window;
    }
    return nullptr;
}

// The pop-up as a box with one button per item; the chosen item's command
// goes to the window.
void OpenPopup(HWND window, HMENU popup, const std::string& title) {
    if (!popup || !I3D::DialogsCanAsk()) return;
    // The buttons point at the items' own text, so the pop-up must stay unchanged until the box
    // closes.
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (const auto& item : popup->items)
        if (!(item.flags & (MF_SEPARATOR | MF_POPUP)))
            buttons.push_back({0, int(item.id), item.text.c_str()});
    // Cancel answers -1, which the test for chosen >= 0 below keeps from being posted as a
    // command.
    buttons.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, -1, "Cancel"});
    SDL_MessageBoxData box{};
    PlatformWindow* live = I3D::Windows::Live(window);
    box.window = live ? live->sdl : nullptr;
    box.title = title.c_str();
    box.message = title.c_str();
    box.numbuttons = int(buttons.size());
    box.buttons = buttons.data();
    // Showing the box can leave another GL context current, so the present one is noted and put
    // back afterwards; otherwise later drawing would go to the wrong context.
    SDL_Window* glWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    int chosen = -1;
    const bool shown = SDL_ShowMessageBox(&box, &chosen) == 0;
    if (context && SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(glWindow, context);
    if (shown && chosen >= 0) PostMessageA(window, WM_COMMAND, WPARAM(uint32_t(chosen)), 0);
}

void OnKey(const SDL_Event& e, void*) {
    if (e.type != SDL_KEYDOWN || e.key.repeat) return;
    HWND window = WindowOfSdl(e.key.windowID);
    if (!window) return;
    HMENU bar = GetMenu(window);
    const SDL_Keycode key = e.key.keysym.sym;
    const Uint16 mod = e.key.keysym.mod;
    const char letter = (key >= SDLK_a && key <= SDLK_z) ? char(key - SDLK_a + 'A') : 0;
    // Control is handled first and ends here even when no command matches, so Ctrl+Alt with a
    // letter does not open a pop-up.
    if ((mod & KMOD_CTRL) && letter) {
        if (uint32_t command = I3D::MenuShortcutCommand(bar, letter, true))
            PostMessageA(window, WM_COMMAND, WPARAM(command), 0);
        return;
    }
    HMENU popup = nullptr;
    if (key == SDLK_F10 && !(mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT)))
        popup = I3D::MenuPopupForKey(bar, 0);
    else if ((mod & KMOD_ALT) && letter)
        popup = I3D::MenuPopupForKey(bar, letter);
    if (!popup) return;
    // The bar is searched again for the entry that owns the pop-up, because that entry's text
    // becomes the box's title.
    for (const auto& item : bar->items)
        if (item.popup == popup) OpenPopup(window, popup, item.text);
}

}  // namespace

HMENU CreateMenu() {
    return NewMenu(false);
}

HMENU CreatePopupMenu() {
    return NewMenu(true);
}

BOOL AppendMenuA(HMENU handle, UINT flags, UINT_PTR item, LPCSTR text) {
    PlatformMenu* menu = Known(handle);
    if (!menu) return FALSE;
    PlatformMenu::Item entry;
    entry.flags = flags;
    entry.text = text ? text : "";
    // With MF_POPUP the item argument is a menu handle, otherwise a command id. An unknown handle
    // is refused, and nothing is appended.
    if (flags & MF_POPUP) {
        entry.popup = Known(reinterpret_cast<HMENU>(item));
        if (!entry.popup) return FALSE;
    } else {
        entry.id = uint32_t(item);
    }
    menu->items.push_back(std::move(entry));
    return TRUE;
}

BOOL SetMenu(HWND window, HMENU menu) {
    if (!IsWindow(window) || (menu && !Known(menu))) return FALSE;
    auto& bars = State().bars;
    // Removing the old pair first keeps one bar per window; a null menu therefore just detaches.
    // The detached menu itself is not destroyed.
    std::erase_if(bars, [window](const auto& b) { return b.first == window; });
    if (menu) bars.emplace_back(window, menu);
    // One observer serves all windows, since OnKey finds the window from the event; a nonzero
    // value marks it as registered.
    if (!State().observer) State().observer = I3D::AddSdlEventObserver(&OnKey, nullptr);
    return TRUE;
}

HMENU GetMenu(HWND window) {
    for (auto& [w, bar] : State().bars)
        if (w == window) return IsWindow(window) ? bar : nullptr;
    return nullptr;
}

BOOL DestroyMenu(HMENU handle) {
    PlatformMenu* menu = Known(handle);
    if (!menu) return FALSE;
    // Pop-ups go first, while the item list naming them still exists. The recursion erases other
    // entries of the menus list, but this menu stays at its address because the list holds
    // pointers. Bars using the menu are detached before it is freed.
    for (const auto& item : menu->items)
        if (item.popup) DestroyMenu(item.popup);
    std::erase_if(State().bars, [menu](const auto& b) { return b.second == menu; });
    std::erase_if(State().menus, [menu](const auto& m) { return m.get() == menu; });
    return TRUE;
}

namespace I3D {

// Ctrl+O is the only shortcut. It picks the first plain item, in bar order, whose text begins with
// "Load" or "Open" in either case; pop-ups nested deeper are not searched. 0 means no command.
uint32_t MenuShortcutCommand(HMENU bar, char letter, bool control) {
    if (!Known(bar) || !control || std::toupper(static_cast<unsigned char>(letter)) != 'O')
        return 0;
    for (const auto& top : bar->items) {
        const PlatformMenu* popup = top.popup;
        if (!popup) continue;
        for (const auto& item : popup->items)
            if (!item.popup &&
                (StartsWithNoCase(item.text, "Load") || StartsWithNoCase(item.text, "Open")))
                return item.id;
    }
    return 0;
}

HMENU MenuPopupForKey(HMENU bar, char letter) {
    if (!Known(bar)) return nullptr;
    for (const auto& top : bar->items) {
        if (!top.popup) continue;
        // A zero letter stands for F10 and takes the first pop-up on the bar; a real letter is
        // matched to the first character of an entry's text.
        if (letter == 0) return top.popup;
        if (!top.text.empty() && std::toupper(static_cast<unsigned char>(top.text[0])) ==
                                     std::toupper(static_cast<unsigned char>(letter)))
            return top.popup;
    }
    return nullptr;
}

int GetMenuItemCount(HMENU menu) {
    // -1 marks an unknown menu, as 0 is the count of an empty one.
    return Known(menu) ? int(menu->items.size()) : -1;
}

uint32_t GetMenuItemId(HMENU menu, int index) {
    if (!Known(menu) || index < 0 || size_t(index) >= menu->items.size()) return 0;
    return menu->items[size_t(index)].id;
}

// The text belongs to the menu: appending an item or destroying the menu can make the pointer
// invalid.
const char* GetMenuItemText(HMENU menu, int index) {
    if (!Known(menu) || index < 0 || size_t(index) >= menu->items.size()) return nullptr;
    return menu->items[size_t(index)].text.c_str();
}

bool PushMenuKeyForTests(HWND window, char letter, bool control, bool alt) {
    PlatformWindow* live = Windows::Live(window);
    if (!live || !live->sdl) return false;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(live->sdl);
    e.key.state = SDL_PRESSED;
    // SDL's key codes for letters are the lower-case characters, while its scancodes run from A in
    // alphabetical order: 'C' becomes 'c' and SDL_SCANCODE_A + 2.
    const char lower = char(std::tolower(static_cast<unsigned char>(letter)));
    e.key.keysym.sym = letter ? SDL_Keycode(lower) : SDLK_F10;
    e.key.keysym.scancode =
        letter ? SDL_Scancode(SDL_SCANCODE_A + (lower - 'a')) : SDL_SCANCODE_F10;
    e.key.keysym.mod = Uint16((control ? KMOD_LCTRL : 0) | (alt ? KMOD_LALT : 0));
    return SDL_PushEvent(&e) == 1;
}

}  // namespace I3D
