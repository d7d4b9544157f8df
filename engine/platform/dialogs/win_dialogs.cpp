// Message boxes shown with the display's own message box, and template
// dialogs in a window of the platform's own drawn in software. Neither needs
// a GL context; both work before any window exists and after the game's
// window or device failed.

#include "engine/platform/dialogs/win_dialogs.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/dialogs/code_page.h"
#include "engine/platform/dialogs/dialog_template.h"
#include "engine/platform/window/modal_dialog.h"
#include "engine/platform/window/window_system.h"

namespace {

// The message box does not wrap; longer lines are broken at a blank.
constexpr size_t kLongestLine = 110;

bool g_interactive = true;

// CR LF (and a lone CR) become LF: the display's box breaks lines at LF only.
std::string WithLineFeeds(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            out += '\n';
        }
    }
    return out;
}

std::string Wrapped(const std::string& text) {
    std::string out;
    size_t lineStart = 0;
    for (char c : text) {
        out += c;
        if (c == '\n') {
            lineStart = out.size();
        } else if (out.size() - lineStart > kLongestLine) {
            const size_t blank = out.rfind(' ');
            const size_t cut =
                (blank != std::string::npos && blank > lineStart) ? blank : out.size();
            if (cut < out.size() && out[cut] == ' ')
                out[cut] = '\n';
            else
                out.insert(cut, 1, '\n');
            lineStart = cut + 1;
        }
    }
    return out;
}

std::string AnsiToUtf8(const char* text) {
    return Utf16ToUtf8(AnsiToUtf16(text ? text : ""));
}

bool EnvironmentSaysNonInteractive() {
    const char* value = std::getenv("KORVEX_NONINTERACTIVE");
    return value && *value && std::strcmp(value, "0") != 0;
}

bool DisplayPresent() {
    const char* driver =
        SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return false;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

SDL_Window* SdlWindowOf(HWND window) {
    PlatformWindow* live = I3D::Windows::Live(window);
    return live ? live->sdl : nullptr;
}

// The box must leave the device's GL context current, whatever it did.
class KeepGlContext {
  public:
    KeepGlContext() {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        window_ = SDL_GL_GetCurrentWindow();
        context_ = SDL_GL_GetCurrentContext();
    }
    ~KeepGlContext() {
        if (context_ && SDL_GL_GetCurrentContext() != context_)
            SDL_GL_MakeCurrent(window_, context_);
    }
    KeepGlContext(const KeepGlContext&) = delete;
    KeepGlContext& operator=(const KeepGlContext&) = delete;

  private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

// A box with the given buttons; the id of the one pressed, -1 when it was
// closed otherwise, nothing when it could not be shown.
std::optional<int> ShowBox(SDL_Window* parent, Uint32 flags, const std::string& caption,
                           const std::string& text,
                           const std::vector<SDL_MessageBoxButtonData>& buttons) {
    SDL_MessageBoxData box{};
    box.flags = flags;
    box.window = parent;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = int(buttons.size());
    box.buttons = buttons.data();
    KeepGlContext keep;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return std::nullopt;
    return pressed;
}

// Dialogs being shown, innermost last.
struct RunningDialog {
    HWND window;
    bool ended = false;
    INT_PTR result = 0;
};
std::vector<RunningDialog>& Running() {
    static auto* running = new std::vector<RunningDialog>;
    return *running;
}

// Dialog window handles are addresses no window of the window layer has.
HWND NewDialogHandle() {
    static char handles[4096];
    static size_t next = 0;
    return reinterpret_cast<HWND>(&handles[next++ % sizeof handles]);
}

struct DialogTexts {
    std::string text;   // as the box shows it
    std::string plain;  // every line whole
    std::vector<SDL_MessageBoxButtonData> buttons;
    std::vector<std::string> buttonTexts;  // owns what buttons point to
};

DialogTexts TextsOf(const DialogLayout& layout) {
    DialogTexts out;
    for (const DialogControl& c : layout.controls) {
        if (c.classAtom == kButtonClass) {
            out.buttonTexts.push_back(Utf16ToUtf8(c.text));
        } else if (!c.text.empty()) {
            if (!out.text.empty()) out.text += "\n";
            out.text += Utf16ToUtf8(c.text);
        }
    }
    size_t b = 0;
    for (const DialogControl& c : layout.controls)
        if (c.classAtom == kButtonClass) {
            SDL_MessageBoxButtonData button{};
            button.buttonid = c.id;
            button.text = out.buttonTexts[b++].c_str();
            out.buttons.push_back(button);
        }
    if (!out.buttons.empty())
        out.buttons.front().flags =
            SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    out.plain = WithLineFeeds(out.text);
    out.text = Wrapped(out.plain);
    return out;
}

}  // namespace

namespace I3D {

void SetDialogsInteractive(bool interactive) {
    g_interactive = interactive;
}

bool DialogsCanAsk() {
    return g_interactive && !EnvironmentSaysNonInteractive() && DisplayPresent();
}

void WriteDialogToStandardError(const char* caption, const char* text) {
    std::fprintf(stderr, "[%s]\n%s\n", WithLineFeeds(AnsiToUtf8(caption)).c_str(),
                 WithLineFeeds(AnsiToUtf8(text)).c_str());
    std::fflush(stderr);
}

}  // namespace I3D

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    bool shown = false;
    if (I3D::DialogsCanAsk()) {
        const Uint32 flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : 0;
        SDL_MessageBoxButtonData ok{};
        ok.flags =
            SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        ok.buttonid = IDOK;
        ok.text = "OK";
        shown = ShowBox(SdlWindowOf(owner), flags, AnsiToUtf8(caption),
                        Wrapped(WithLineFeeds(AnsiToUtf8(text))), {ok})
                    .has_value();
    }
    if (!shown) I3D::WriteDialogToStandardError(caption, text);
    return IDOK;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE, const void* dialogTemplate, HWND parent,
                                DLGPROC procedure, LPARAM initParam) {
    if (!dialogTemplate || !procedure) return -1;
    const DialogLayout layout = ReadDialogTemplate(dialogTemplate);
    const HWND window = NewDialogHandle();
    Running().push_back({window});
    procedure(window, WM_INITDIALOG, 0, initParam);

    auto isThis = [window](const RunningDialog& d) { return d.window == window; };
    auto find = [&] { return std::find_if(Running().begin(), Running().end(), isThis); };
    if (I3D::DialogsCanAsk() &&
        I3D::Windows::RunOwnDialog(layout, window, procedure, [&] { return find()->ended; })) {
        const INT_PTR result = find()->result;
        Running().erase(find());
        return result;
    }

    // Without a window of its own the dialog becomes the display's message
    // box: its buttons then close it as well.
    DialogTexts texts = TextsOf(layout);
    std::optional<int> pressed;
    if (I3D::DialogsCanAsk())
        pressed =
            ShowBox(SdlWindowOf(parent), 0, Utf16ToUtf8(layout.title), texts.text, texts.buttons);
    if (!pressed) {
        std::fprintf(stderr, "[%s]\n%s\n", Utf16ToUtf8(layout.title).c_str(), texts.plain.c_str());
        std::fflush(stderr);
    } else if (*pressed >= 0) {
        procedure(window, WM_COMMAND, WPARAM(uint32_t(WORD(*pressed)) | uint32_t(BN_CLICKED) << 16),
                  0);
    }
    // The box is gone either way: its window closes.
    if (!find()->ended) procedure(window, WM_CLOSE, 0, 0);
    const INT_PTR result = find()->ended ? find()->result : 0;
    Running().erase(find());
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    for (RunningDialog& d : Running())
        if (d.window == dialog) {
            d.ended = true;
            d.result = result;
            return TRUE;
        }
    return FALSE;
}
