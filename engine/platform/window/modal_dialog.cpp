/*
 * Runs a modal dialog in a window of its own, drawn in software with the frame's bitmap font.
 * RunOwnDialog starts video, remembers the current GL context, builds the controls from the
 * layout, opens the window and loops until the caller's ended() says so. Input turns into
 * WM_COMMAND or WM_CLOSE calls to the dialog procedure, or into scrolling that the dialog handles
 * itself, and the window is repainted after each event taken. The dialog never decides to end: the
 * procedure has to bring about whatever ended() checks.
 */
#include "engine/platform/window/modal_dialog.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/window/glyph_font.h"
#include "engine/platform/window/text_box.h"
#include "engine/platform/window/window_system.h"

namespace I3D::Windows {

namespace {

// One dialog unit is two pixels in both directions, here and in OwnDialogSize, so controls and
// window scale together.
constexpr int kPixelsPerUnit = 2;
constexpr int kWheelLines = 3;
constexpr int kScrollBarWidth = 12;
constexpr int kTextInset = 3;
constexpr int kThumbMinimum = 12;

constexpr uint32_t kStyleVScroll = 0x00200000;
constexpr uint32_t kStyleBorder = 0x00800000;
// Compared with the low four bits of a button's style, which hold its type.
constexpr uint32_t kDefaultButton = 0x1;

constexpr uint32_t kFaceColour = 0xF0F0F0;
constexpr uint32_t kEditColour = 0xFFFFFF;
constexpr uint32_t kEdgeColour = 0x7A7A7A;
constexpr uint32_t kTextColour = 0x000000;
constexpr uint32_t kButtonColour = 0xE1E1E1;
constexpr uint32_t kPressedColour = 0xC4D5EA;
constexpr uint32_t kTrackColour = 0xE6E6E6;
constexpr uint32_t kThumbColour = 0xA6A6A6;

// The font draws ASCII; other characters show as its box.
std::string DisplayBytes(const std::u16string& text) {
    // One byte per UTF-16 unit, so wrapping can count bytes as columns. A character stored as a
    // surrogate pair shows as two boxes.
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out += c < 0x80 ? char(c) : '\x7F';
    return out;
}

SDL_Rect Pixels(const DialogControl& c) {
    return {c.x * kPixelsPerUnit, c.y * kPixelsPerUnit, c.cx * kPixelsPerUnit,
            c.cy * kPixelsPerUnit};
}

bool Inside(const SDL_Rect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

// A layout control with its pixel rectangle and, for anything but a button, its text already
// wrapped. Only edits have a scroll position, so testing scroll also tests for an edit.
struct Control {
    DialogControl source;
    SDL_Rect rect{};
    std::vector<std::string> lines;
    std::optional<TextScroll> scroll;  // edits only
    bool pressed = false;

    bool IsButton() const { return source.classAtom == kButtonClass; }
    bool IsEdit() const { return source.classAtom == kEditClass; }
    bool HasScrollBar() const { return IsEdit() && (source.style & kStyleVScroll); }
    // Text wrapping and painting both use this area, so lines fit what is shown. An edit 200 wide
    // with a scroll bar leaves 200 - 6 - 12 = 182 pixels, or 30 columns of 6.
    SDL_Rect TextArea() const {
        SDL_Rect r{rect.x + kTextInset, rect.y + kTextInset, rect.w - 2 * kTextInset,
                   rect.h - 2 * kTextInset};
        if (HasScrollBar()) r.w -= kScrollBarWidth;
        return r;
    }
    // Lies one pixel inside the right, top and bottom edges, so the edit's frame stays visible
    // around it.
    SDL_Rect Track() const {
        return {rect.x + rect.w - 1 - kScrollBarWidth, rect.y + 1, kScrollBarWidth, rect.h - 2};
    }
    SDL_Rect Thumb() const {
        const SDL_Rect track = Track();
        // Text that cannot scroll gets the full track, before the line count or the range is used
        // as a divisor.
        if (!scroll || !scroll->CanScroll()) return track;
        const int h = std::max(kThumbMinimum, track.h * scroll->Visible() / scroll->Lines());
        const int range = scroll->Lines() - scroll->Visible();
        const int y = track.y + (track.h - h) * scroll->First() / range;
        return {track.x, y, track.w, h};
    }
};

// Owns the SDL window and the controls, but only refers to the layout, which must outlive it. Open
// has to succeed before Run, because the loop and the painting need the window.
class OwnDialog {
  public:
    OwnDialog(const DialogLayout& layout, HWND dialog, DLGPROC procedure)
        : layout_(layout), dialog_(dialog), procedure_(procedure) {
        for (const DialogControl& c : layout.controls) AddControl(c);
    }
    ~OwnDialog() {
        // Also covers an Open that created the window but got no surface for it.
        if (window_) SDL_DestroyWindow(window_);
    }
    OwnDialog(const OwnDialog&) = delete;
    OwnDialog& operator=(const OwnDialog&) = delete;

    bool Open() {
        int w = 0, h = 0;
        OwnDialogSize(layout_, &w, &h);
        // The surface must be the display's own memory, not a texture of
        // an accelerated renderer: that would bring a GL context of its own.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const std::string title = DisplayBytes(layout_.title);
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                   h, SDL_WINDOW_SHOWN);
        // All drawing goes to this surface, so a window without one counts as a failure to open.
        if (!window_ || !SDL_GetWindowSurface(window_)) return false;
        SDL_RaiseWindow(window_);
        Paint();
        return true;
    }

    // Takes over the event queue until the dialog ends. Input for other windows is dropped, which
    // is what makes the dialog modal; their remaining events are kept for later.
    void Run(const std::function<bool()>& ended) {
        const Uint32 id = SDL_GetWindowID(window_);
        // Held back here because an event pushed straight back would be the next one this loop
        // receives.
        std::vector<SDL_Event> waiting;
        while (!ended()) {
            SDL_Event e;
            // The timeout lets ended() be asked about ten times a second even when no event
            // arrives.
            if (!SDL_WaitEventTimeout(&e, 100)) continue;
            if (e.type == SDL_QUIT) {
                // The quit request closes the dialog and is also kept, so the main loop still sees
                // it afterwards.
                waiting.push_back(e);
                Send(WM_CLOSE, 0);
            } else if (WindowOf(e) == id) {
                Handle(e);
            } else if (!IsInput(e)) {
                waiting.push_back(e);
            }
            // Handling the event may have ended the dialog, and then there is nothing left to
            // repaint.
            if (!ended()) Paint();
        }
        // Pushed back in the order they came, behind whatever is already queued.
        for (SDL_Event& e : waiting) SDL_PushEvent(&e);
    }

  private:
    // Wrapping happens once, here. The scroll is sized from the wrapped lines and the whole lines
    // that fit: an area 115 high holds 115 / 11 = 10.
    void AddControl(const DialogControl& c) {
        Control control;
        control.source = c;
        control.rect = Pixels(c);
        if (!control.IsButton()) {
            const SDL_Rect area = control.TextArea();
            control.lines = WrapText(DisplayBytes(c.text), area.w / kGlyphAdvance);
            if (control.IsEdit())
                control.scroll.emplace(int(control.lines.size()), area.h / kGlyphLineHeight);
        }
        controls_.push_back(std::move(control));
    }

    static Uint32 WindowOf(const SDL_Event& e) {
        switch (e.type) {
            case SDL_WINDOWEVENT:
                return e.window.windowID;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                return e.key.windowID;
            case SDL_MOUSEMOTION:
                return e.motion.windowID;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                return e.button.windowID;
            case SDL_MOUSEWHEEL:
                return e.wheel.windowID;
            case SDL_TEXTINPUT:
                return e.text.windowID;
            default:
                // SDL window ids start at 1, so 0 matches no window, and an event of another kind
                // goes to the waiting list.
                return 0;
        }
    }

    static bool IsInput(const SDL_Event& e) {
        return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_MOUSEMOTION ||
               e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
               e.type == SDL_MOUSEWHEEL || e.type == SDL_TEXTINPUT;
    }

    void Send(UINT message, WPARAM wParam) { procedure_(dialog_, message, wParam, 0); }
    void Command(uint16_t id) {
        // The control's id is in the low half and the notification in the high half, as a Win32
        // dialog procedure expects. The LPARAM stays 0, so no control handle is passed.
        Send(WM_COMMAND, WPARAM(uint32_t(id) | uint32_t(BN_CLICKED) << 16));
    }

    Control* FirstEdit() {
        for (Control& c : controls_)
            if (c.scroll) return &c;
        return nullptr;
    }

    // Away from any edit the wheel scrolls the first one, so the pointer need not be over the
    // text. Null only if the dialog has no edit.
    Control* EditAt(int x, int y) {
        for (Control& c : controls_)
            if (c.scroll && Inside(c.rect, x, y)) return &c;
        return FirstEdit();
    }

    // Enter presses the default button wherever it stands in the layout, and IDOK serves when
    // there is none.
    uint16_t EnterCommand() const {
        for (const Control& c : controls_)
            if (c.IsButton() && (c.source.style & 0xF) == kDefaultButton) return c.source.id;
        return uint16_t(IDOK);
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) Send(WM_CLOSE, 0);
                break;
            case SDL_KEYDOWN:
                Key(e.key);
                break;
            case SDL_MOUSEWHEEL:
                if (Control* edit = EditAt(e.wheel.mouseX, e.wheel.mouseY)) {
                    const int notches =
                        e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                    // SDL counts turning away from the user as positive, while By takes positive
                    // as down: one notch up moves -3 lines.
                    edit->scroll->By(-notches * kWheelLines);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) Press(e.button.x, e.button.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) Release(e.button.x, e.button.y);
                break;
            case SDL_MOUSEMOTION:
                // The button state is checked as well, so a drag whose release was not seen does
                // not go on with the button up.
                if (dragging_ && (e.motion.state & SDL_BUTTON_LMASK)) Drag(e.motion.y);
                break;
            default:
                break;
        }
    }

    // Commands are handled first and need no edit. The scrolling keys act on the first edit, as
    // there is no keyboard focus here.
    void Key(const SDL_KeyboardEvent& key) {
        const SDL_Keycode code = key.keysym.sym;
        const Uint16 mod = key.keysym.mod;
        Control* edit = FirstEdit();
        TextScroll* scroll = edit ? &*edit->scroll : nullptr;
        switch (code) {
            case SDLK_ESCAPE:
                Command(uint16_t(IDCANCEL));
                return;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                Command(EnterCommand());
                return;
            case SDLK_F4:
                if (mod & KMOD_ALT) Send(WM_CLOSE, 0);
                return;
            case SDLK_c:
                if ((mod & KMOD_CTRL) && edit) CopyText(*edit);
                return;
            default:
                break;
        }
        if (!scroll) return;
        switch (code) {
            case SDLK_UP:
                scroll->By(-1);
                break;
            case SDLK_DOWN:
                scroll->By(1);
                break;
            case SDLK_PAGEUP:
                scroll->Pages(-1);
                break;
            case SDLK_PAGEDOWN:
                scroll->Pages(1);
                break;
            case SDLK_HOME:
                scroll->Top();
                break;
            case SDLK_END:
                scroll->Bottom();
                break;
            default:
                break;
        }
    }

    // Copies the whole source text and not the wrapped lines, so the line breaks of the display
    // stay out. Dropping carriage returns turns CR LF into LF, and characters beyond ASCII become
    // '?'.
    static void CopyText(const Control& edit) {
        std::string text;
        for (char16_t c : edit.source.text)
            if (c != u'\r') text += c < 0x80 ? char(c) : '?';
        SDL_SetClipboardText(text.c_str());
    }

    // The first control in layout order under the pointer takes the press, and the search stops
    // there.
    void Press(int x, int y) {
        for (Control& c : controls_) {
            if (!Inside(c.rect, x, y)) continue;
            if (c.IsButton()) {
                // Only marks the button; the command is sent on release.
                c.pressed = true;
            } else if (c.HasScrollBar() && Inside(c.Track(), x, y) && c.scroll->CanScroll()) {
                const SDL_Rect thumb = c.Thumb();
                if (y < thumb.y) {
                    c.scroll->Pages(-1);
                } else if (y >= thumb.y + thumb.h) {
                    c.scroll->Pages(1);
                } else {
                    dragging_ = &c;
                    // Remembers where the thumb was gripped, so that it does not jump to put its
                    // top under the pointer.
                    dragOffset_ = y - thumb.y;
                }
            }
            return;
        }
    }

    void Release(int x, int y) {
        dragging_ = nullptr;
        for (Control& c : controls_) {
            // A click counts only if the button is released over the control it was pressed on;
            // moving off first cancels it. The mark is cleared before the command is sent, so the
            // button no longer counts as pressed while the procedure runs.
            const bool click = c.pressed && Inside(c.rect, x, y);
            c.pressed = false;
            if (click) Command(c.source.id);
        }
    }

    void Drag(int y) {
        Control& c = *dragging_;
        const SDL_Rect track = c.Track(), thumb = c.Thumb();
        const int room = track.h - thumb.h;
        // A thumb that fills the track has nowhere to go, and room is the divisor below.
        if (room <= 0) return;
        const int range = c.scroll->Lines() - c.scroll->Visible();
        const int wanted = (y - dragOffset_ - track.y) * range / room;
        // By moves relative to the current line, so the wanted line is turned into a difference.
        c.scroll->By(wanted - c.scroll->First());
    }

    // ---------------------------------------------------------- painting

    void Fill(const SDL_Rect& r, uint32_t rgb) {
        SDL_FillRect(surface_, &r,
                     SDL_MapRGB(surface_->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb)));
    }

    // The four lines lie inside the rectangle, so a frame covers the outermost pixels of the fill
    // under it and must be drawn after it.
    void Frame(const SDL_Rect& r, uint32_t rgb) {
        Fill({r.x, r.y, r.w, 1}, rgb);
        Fill({r.x, r.y + r.h - 1, r.w, 1}, rgb);
        Fill({r.x, r.y, 1, r.h}, rgb);
        Fill({r.x + r.w - 1, r.y, 1, r.h}, rgb);
    }

    // One line of text, clipped to the area.
    void Text(int x, int y, const std::string& text, const SDL_Rect& clip) {
        const Uint32 colour = SDL_MapRGB(surface_->format, Uint8(kTextColour >> 16),
                                         Uint8(kTextColour >> 8), Uint8(kTextColour));
        for (char ch : text) {
            for (int row = 0; row < kGlyphHeight; ++row) {
                const uint8_t bits = GlyphRow(ch, row);
                // An empty row is skipped at once, because bits is part of the loop condition.
                for (int col = 0; bits && col < kGlyphWidth; ++col) {
                    if (!(bits & (0x10 >> col))) continue;
                    SDL_Rect dot{x + col, y + row, 1, 1};
                    if (Inside(clip, dot.x, dot.y)) SDL_FillRect(surface_, &dot, colour);
                }
            }
            x += kGlyphAdvance;
        }
    }

    void PaintButton(const Control& c) {
        Fill(c.rect, c.pressed ? kPressedColour : kButtonColour);
        Frame(c.rect, kEdgeColour);
        const std::string label = DisplayBytes(c.source.text);
        const int x = c.rect.x + (c.rect.w - TextWidth(label)) / 2;
        // A pressed label drops by one pixel, in addition to the change of colour.
        const int y = c.rect.y + (c.rect.h - 7) / 2 + (c.pressed ? 1 : 0);
        Text(x, y, label, c.rect);
    }

    void PaintText(const Control& c) {
        if (c.IsEdit()) Fill(c.rect, kEditColour);
        if (c.IsEdit() || (c.source.style & kStyleBorder)) Frame(c.rect, kEdgeColour);
        const SDL_Rect area = c.TextArea();
        // Text without a scroll position starts at its first line.
        const int first = c.scroll ? c.scroll->First() : 0;
        for (size_t i = size_t(first); i < c.lines.size(); ++i) {
            const int y = area.y + int(i - size_t(first)) * kGlyphLineHeight;
            // Stops at the first line wholly below the area; one that is partly inside is still
            // drawn and clipped.
            if (y >= area.y + area.h) break;
            Text(area.x, y, c.lines[i], area);
        }
        if (!c.HasScrollBar()) return;
        Fill(c.Track(), kTrackColour);
        if (c.scroll->CanScroll()) Fill(c.Thumb(), kThumbColour);
    }

    void Paint() {
        // Fetched anew for each painting, since SDL may replace a window's surface and the old
        // pointer is then invalid.
        surface_ = SDL_GetWindowSurface(window_);
        if (!surface_) return;
        Fill({0, 0, surface_->w, surface_->h}, kFaceColour);
        for (const Control& c : controls_) {
            if (c.IsButton())
                PaintButton(c);
            else
                PaintText(c);
        }
        // Nothing drawn above reaches the screen before this call.
        SDL_UpdateWindowSurface(window_);
    }

    const DialogLayout& layout_;
    HWND dialog_;
    DLGPROC procedure_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    std::vector<Control> controls_;
    // Points into controls_, which is filled in the constructor and does not grow afterwards, so
    // the pointer stays valid.
    Control* dragging_ = nullptr;
    int dragOffset_ = 0;
};

// Whatever a dialog does, the device's GL context is current afterwards.
class KeepCurrentContext {
  public:
    KeepCurrentContext()
        : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {}
    ~KeepCurrentContext() {
        // With no context at the start there is nothing to restore, and an unchanged context is
        // not made current again.
        if (context_ && SDL_GL_GetCurrentContext() != context_)
            SDL_GL_MakeCurrent(window_, context_);
    }
    KeepCurrentContext(const KeepCurrentContext&) = delete;
    KeepCurrentContext& operator=(const KeepCurrentContext&) = delete;

  private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

}  // namespace

// Works from the layout alone, without a window. A layout of 200 x 120 units gives 400 x 240
// pixels, and an empty one still gives 1 x 1.
void OwnDialogSize(const DialogLayout& layout, int* width, int* height) {
    *width = std::max(1, int(layout.cx) * kPixelsPerUnit);
    *height = std::max(1, int(layout.cy) * kPixelsPerUnit);
}

// Blocks until ended() is true. False means the dialog could not be shown and the loop never ran,
// so the procedure got no message from here; true says only that it ran, not how it was answered.
bool RunOwnDialog(const DialogLayout& layout, HWND dialog, DLGPROC procedure,
                  const std::function<bool()>& ended) {
    if (!StartVideo()) return false;
    // Declared before the dialog so that it is destroyed after it: the context is restored once
    // the dialog's window is gone, on the failure path as well.
    KeepCurrentContext keep;
    OwnDialog own(layout, dialog, procedure);
    if (!own.Open()) return false;
    own.Run(ended);
    return true;
}

}  // namespace I3D::Windows
