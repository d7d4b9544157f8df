/*
 * Keeps menus and per-window bars in one shared state, turns SDL input into WM_COMMAND messages
 * and supplies the bar's current look for painting. Events enter through MenuBarTakesEvent, which
 * finds the bar by SDL window id, lets it open, light or choose, and returns true when the bar
 * claims the event. Commands are posted rather than called, so no handler runs in the middle of a
 * bar's update. A pop-up must exist before AppendMenuA can hang it under a title, and SetMenu
 * needs a live window and a known menu.
 */
#include "engine/platform/dialogs/win_menu.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/text_format.h"
#include "engine/platform/window/menu_bar.h"
#include "engine/platform/window/win_window.h"
#include "engine/platform/window/window_system.h"

namespace {

using I3D::Windows::kMenuBarHeight;

// One window's bar. open indexes bar->items and lit indexes the items of the open drop-down; -1
// means none. lit has a meaning only while open is 0 or more.
struct BarState {
    HWND window = nullptr;
    HMENU bar = nullptr;
    int open = -1;
    int lit = -1;
    bool pressTaken = false;  // its release belongs to the bar too
};

// menus owns every menu, and an HMENU is the plain address of one. The unique_ptr keeps that
// address fixed while the vector grows or shrinks; bars only borrow it.
struct MenuState {
    std::vector<std::unique_ptr<PlatformMenu>> menus;
    std::vector<BarState> bars;
};

MenuState& State() {
    static auto* state = new MenuState;
    return *state;
}

// Compares addresses without reading through the handle, so null or an already destroyed menu
// simply gives null.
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

// The result points into State().bars and is good only until SetMenu or DestroyMenu changes that
// vector.
BarState* BarOfSdl(Uint32 sdlId) {
    for (BarState& b : State().bars) {
        PlatformWindow* live = I3D::Windows::Live(b.window);
        if (live && live->sdl && SDL_GetWindowID(live->sdl) == sdlId) return &b;
    }
    return nullptr;
}

void Close(BarState& b) {
    b.open = -1;
    b.lit = -1;
}

// Opens the title's drop-down; a title without one sends its command.
void OpenTitle(BarState& b, int title) {
    // Closing first also clears lit, and leaves the bar closed when the index is out of range or
    // the title has no drop-down.
    Close(b);
    if (title < 0 || size_t(title) >= b.bar->items.size()) return;
    const auto& item = b.bar->items[size_t(title)];
    if (item.popup)
        b.open = title;
    else if (!(item.flags & MF_SEPARATOR))
        PostMessageA(b.window, WM_COMMAND, WPARAM(item.id), 0);
}

void Choose(BarState& b, int item) {
    // Must be looked up before Close, which sets b.open to -1. Callers guarantee an open drop-down
    // and a valid item.
    const PlatformMenu* popup = b.bar->items[size_t(b.open)].popup;
    const uint32_t id = popup->items[size_t(item)].id;
    Close(b);
    PostMessageA(b.window, WM_COMMAND, WPARAM(id), 0);
}

// The next item of the open drop-down that can be chosen, walking by step.
int NextLit(const BarState& b, int step) {
    const PlatformMenu* popup = b.bar->items[size_t(b.open)].popup;
    const int n = int(popup->items.size());
    // With nothing lit, a step down starts at -1 and tries item 0 first; a step up starts at n and
    // tries the last item first.
    int at = b.lit < 0 ? (step > 0 ? -1 : n) : b.lit;
    for (int tries = 0; tries < n; ++tries) {
        // The second modulo wraps negative values: with n = 4, going up from 0 gives (-1 + 4) % 4
        // = 3. An empty drop-down never gets here, so there is no division by zero.
        at = ((at + step) % n + n) % n;
        if (I3D::Windows::Choosable(popup->items[size_t(at)])) return at;
    }
    return -1;
}

// The next title with a drop-down, walking by step.
int NextTitle(const BarState& b, int step) {
    const int n = int(b.bar->items.size());
    int at = b.open;
    for (int tries = 0; tries < n; ++tries) {
        // The last try lands on b.open itself, so a bar with a single drop-down reopens the same
        // one with nothing lit.
        at = ((at + step) % n + n) % n;
        if (b.bar->items[size_t(at)].popup) return at;
    }
    return b.open;
}

int TitleForKey(const BarState& b, char letter) {
    HMENU popup = I3D::MenuPopupForKey(b.bar, letter);
    // Titles without a drop-down hold a null popup; testing popup keeps a failed lookup from
    // matching one of them.
    for (size_t i = 0; i < b.bar->items.size(); ++i)
        if (popup && b.bar->items[i].popup == popup) return int(i);
    return -1;
}

// While a drop-down is open the bar has the keyboard, as a menu loop would.
bool KeyInOpenMenu(BarState& b, const SDL_KeyboardEvent& key) {
    // Releases do nothing but are still claimed, as are the keys without a case below.
    if (key.type != SDL_KEYDOWN) return true;
    switch (key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_F10:
        case SDLK_LALT:
        case SDLK_RALT:
            Close(b);
            break;
        case SDLK_DOWN:
            b.lit = NextLit(b, 1);
            break;
        case SDLK_UP:
            b.lit = NextLit(b, -1);
            break;
        case SDLK_LEFT:
            OpenTitle(b, NextTitle(b, -1));
            break;
        case SDLK_RIGHT:
            OpenTitle(b, NextTitle(b, 1));
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (b.lit >= 0) Choose(b, b.lit);
            break;
        default:
            break;
    }
    return true;
}

// Keys that reach the bar while it is closed still become window messages.
void KeyOnClosedBar(BarState& b, const SDL_KeyboardEvent& key) {
    // Ignoring repeats makes a held Ctrl+O post its command once.
    if (key.type != SDL_KEYDOWN || key.repeat) return;
    const SDL_Keycode code = key.keysym.sym;
    const Uint16 mod = key.keysym.mod;
    // SDL letter keycodes are lower-case ASCII, so 'o' becomes 'O'; other keys give 0, which rules
    // out both letter branches below.
    const char letter = (code >= SDLK_a && code <= SDLK_z) ? char(code - SDLK_a + 'A') : 0;
    if ((mod & KMOD_CTRL) && letter) {
        if (uint32_t command = I3D::MenuShortcutCommand(b.bar, letter, true))
            PostMessageA(b.window, WM_COMMAND, WPARAM(command), 0);
        // Ctrl with a letter ends here even without a command, so Ctrl+Alt+letter opens no title.
        return;
    }
    int title = -1;
    if (code == SDLK_F10 && !(mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT)))
        title = TitleForKey(b, 0);
    else if ((mod & KMOD_ALT) && letter)
        title = TitleForKey(b, letter);
    if (title >= 0) OpenTitle(b, title);
}

bool ButtonDown(BarState& b, const SDL_MouseButtonEvent& e) {
    const PlatformMenu& bar = *b.bar;
    if (b.open >= 0) {
        b.pressTaken = true;
        if (I3D::Windows::DropDownRect(bar, b.open).Contains(e.x, e.y)) {
            // The press only lights the item. The choice waits for the release in ButtonUp, so the
            // pointer can still slide elsewhere.
            b.lit = I3D::Windows::DropDownItemAt(bar, b.open, e.x, e.y);
            return true;
        }
        // A press outside closes the drop-down; on another title it opens
        // that one.
        const int title = I3D::Windows::TitleAt(bar, e.x, e.y);
        // Saved because Close resets it. With title 1 open, a press on title 1 finds was == title
        // and leaves the bar closed, so a title works as a toggle.
        const int was = b.open;
        Close(b);
        if (e.button == SDL_BUTTON_LEFT && title >= 0 && title != was) OpenTitle(b, title);
        return true;
    }
    if (e.y >= kMenuBarHeight) return false;
    b.pressTaken = true;
    if (e.button == SDL_BUTTON_LEFT) OpenTitle(b, I3D::Windows::TitleAt(bar, e.x, e.y));
    return true;
}

bool ButtonUp(BarState& b, const SDL_MouseButtonEvent& e) {
    if (b.open >= 0 && e.button == SDL_BUTTON_LEFT) {
        // This also serves one movement: press a title, drag down, release on an item.
        const int item = I3D::Windows::DropDownItemAt(*b.bar, b.open, e.x, e.y);
        if (item >= 0) {
            Choose(b, item);
            b.pressTaken = false;
            return true;
        }
    }
    // The press may have closed the drop-down already, so this flag, not the pointer's position,
    // tells that the release belongs to the bar.
    if (b.pressTaken) {
        b.pressTaken = false;
        return true;
    }
    return b.open >= 0 || e.y < kMenuBarHeight;
}

bool Motion(BarState& b, const SDL_MouseMotionEvent& e) {
    if (b.open >= 0) {
        b.lit = I3D::Windows::DropDownItemAt(*b.bar, b.open, e.x, e.y);
        return true;
    }
    // Over the strip the pointer is outside the client area; a drag that
    // started in the client area still reports it there.
    return e.state == 0 && e.y < kMenuBarHeight;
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
    if (flags & MF_POPUP) {
        // The item value is a handle here; an unknown one fails before the menu is changed.
        entry.popup = Known(reinterpret_cast<HMENU>(item));
        if (!entry.popup) return FALSE;
    } else {
        entry.id = uint32_t(item);
    }
    menu->items.push_back(std::move(entry));
    return TRUE;
}

BOOL SetMenu(HWND window, HMENU menu) {
    PlatformWindow* live = I3D::Windows::Live(window);
    if (!live || (menu && !Known(menu))) return FALSE;
    auto& bars = State().bars;
    // Dropping the old entry keeps one bar per window and starts the new one closed. The replaced
    // menu itself is not destroyed.
    std::erase_if(bars, [window](const BarState& b) { return b.window == window; });
    if (menu) bars.push_back({window, menu});
    I3D::Windows::SetMenuStrip(live, menu ? kMenuBarHeight : 0);
    return TRUE;
}

HMENU GetMenu(HWND window) {
    for (const BarState& b : State().bars)
        if (b.window == window) return IsWindow(window) ? b.bar : nullptr;
    return nullptr;
}

BOOL DestroyMenu(HMENU handle) {
    PlatformMenu* menu = Known(handle);
    if (!menu) return FALSE;
    // Pop-ups go first, while the item list still exists. The recursive calls shift State().menus,
    // but menu stays valid because only the owning pointers move. A pop-up listed twice is unknown
    // the second time and is skipped.
    for (const auto& item : menu->items)
        if (item.popup) DestroyMenu(item.popup);
    for (const BarState& b : State().bars)
        if (b.bar == menu)
            if (PlatformWindow* live = I3D::Windows::Live(b.window))
                I3D::Windows::SetMenuStrip(live, 0);
    // Bars go before the menu is freed, so none is left pointing at it; the loop above needed
    // their window handles to remove the strips.
    std::erase_if(State().bars, [menu](const BarState& b) { return b.bar == menu; });
    std::erase_if(State().menus, [menu](const auto& m) { return m.get() == menu; });
    return TRUE;
}

namespace I3D {

namespace Windows {

bool MenuBarTakesEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            BarState* b = BarOfSdl(e.key.windowID);
            if (!b) return false;
            if (b->open >= 0) return KeyInOpenMenu(*b, e.key);
            KeyOnClosedBar(*b, e.key);
            return false;
        }
        case SDL_MOUSEBUTTONDOWN: {
            BarState* b = BarOfSdl(e.button.windowID);
            return b && ButtonDown(*b, e.button);
        }
        case SDL_MOUSEBUTTONUP: {
            BarState* b = BarOfSdl(e.button.windowID);
            return b && ButtonUp(*b, e.button);
        }
        case SDL_MOUSEMOTION: {
            BarState* b = BarOfSdl(e.motion.windowID);
            return b && Motion(*b, e.motion);
        }
        case SDL_WINDOWEVENT:
            // Without focus the keys that would close the drop-down no longer arrive. The window
            // still gets the event.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                if (BarState* b = BarOfSdl(e.window.windowID)) Close(*b);
            return false;
        default:
            return false;
    }
}

bool MenuBarPictureOf(HWND window, MenuPicture* picture) {
    PlatformWindow* live = Live(window);
    if (!live) return false;
    for (const BarState& b : State().bars)
        if (b.window == window) {
            *picture = PaintMenuBar({b.bar, b.open, b.lit}, live->width);
            return true;
        }
    return false;
}

}  // namespace Windows

uint32_t MenuShortcutCommand(HMENU bar, char letter, bool control) {
    if (!Known(bar) || !control || std::toupper(static_cast<unsigned char>(letter)) != 'O')
        return 0;
    // Titles are searched left to right and items top to bottom, one level deep: nested pop-ups
    // are passed over.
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
        // Letter 0 takes the leftmost drop-down. Otherwise the first character decides regardless
        // of case, and the leftmost match wins.
        if (letter == 0) return top.popup;
        if (!top.text.empty() && std::toupper(static_cast<unsigned char>(top.text[0])) ==
                                     std::toupper(static_cast<unsigned char>(letter)))
            return top.popup;
    }
    return nullptr;
}

// -1 marks an unknown handle, apart from 0 for an empty menu.
int GetMenuItemCount(HMENU menu) {
    return Known(menu) ? int(menu->items.size()) : -1;
}

uint32_t GetMenuItemId(HMENU menu, int index) {
    if (!Known(menu) || index < 0 || size_t(index) >= menu->items.size()) return 0;
    return menu->items[size_t(index)].id;
}

// The text belongs to the item: appending to the menu or destroying it can invalidate the pointer.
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
    const char lower = char(std::tolower(static_cast<unsigned char>(letter)));
    // letter must be A to Z in either case, or 0. 'O' becomes keycode 'o' and the scancode 14
    // after SDL_SCANCODE_A.
    e.key.keysym.sym = letter ? SDL_Keycode(lower) : SDLK_F10;
    e.key.keysym.scancode =
        letter ? SDL_Scancode(SDL_SCANCODE_A + (lower - 'a')) : SDL_SCANCODE_F10;
    e.key.keysym.mod = Uint16((control ? KMOD_LCTRL : 0) | (alt ? KMOD_LALT : 0));
    return SDL_PushEvent(&e) == 1;
}

}  // namespace I3D
