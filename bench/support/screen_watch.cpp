#include "support/screen_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace KorvexBench {

namespace {

// The shipped main menu's panel spans x -0.5 .. 0.5 and y -0.65 .. 0.65 of
// the 800 x 600 client area. This row crosses its upper part (y = 0.5),
// where the loading screen draws nothing: it is black until the first frame
// of the main menu is presented, and the panel is nowhere black.
constexpr int kRowY = 150, kRowX = 200, kRowWidth = 400;

int IgnoreXError(Display*, XErrorEvent*) {
    // The watched window may go away, or not be viewable yet, between two
    // requests; the next poll looks again.
    return 0;
}

}  // namespace

struct ScreenWatch::Connection {
    Display* display = nullptr;
    Atom pidAtom = 0;

    long OwnerOf(Window window) const {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data && items == 1 && format == 32)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }
    // Among the children of parent, and under a window manager among their
    // children (the frames it puts around top-level windows).
    std::optional<unsigned long> FindViewable(Window parent, pid_t pid, int depth) const {
        Window root = 0, above = 0, *children = nullptr;
        unsigned int count = 0;
        std::optional<unsigned long> found;
        if (depth == 0 || !XQueryTree(display, parent, &root, &above, &children, &count))
            return found;
        for (unsigned int i = 0; i < count && !found; ++i)
            if (OwnerOf(children[i]) == pid && Viewable(children[i]))
                found = children[i];
            else
                found = FindViewable(children[i], pid, depth - 1);
        if (children) XFree(children);
        return found;
    }
    bool Viewable(Window window) const {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, window, &attributes) &&
               attributes.map_state == IsViewable;
    }
};

ScreenWatch::ScreenWatch() : connection_(std::make_unique<Connection>()) {
    connection_->display = XOpenDisplay(nullptr);
    if (!connection_->display) return;
    XSetErrorHandler(IgnoreXError);
    connection_->pidAtom = XInternAtom(connection_->display, "_NET_WM_PID", False);
}

ScreenWatch::~ScreenWatch() {
    if (connection_->display) XCloseDisplay(connection_->display);
}

bool ScreenWatch::Open() const {
    return connection_->display != nullptr;
}

std::optional<unsigned long> ScreenWatch::ViewableWindowOf(pid_t pid) {
    return connection_->FindViewable(DefaultRootWindow(connection_->display), pid, 2);
}

bool ScreenWatch::ShowsMainMenu(unsigned long window) {
    XImage* row =
        XGetImage(connection_->display, window, kRowX, kRowY, kRowWidth, 1, AllPlanes, ZPixmap);
    if (!row) return false;
    int lit = 0;
    for (int x = 0; x < kRowWidth; ++x)
        if ((XGetPixel(row, x, 0) & 0xFFFFFF) != 0) ++lit;
    XDestroyImage(row);
    return lit * 2 > kRowWidth;
}

}  // namespace KorvexBench
