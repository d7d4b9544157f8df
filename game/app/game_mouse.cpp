// The game's mouse step: edge scrolling and the wheel on the map, then each
// mouse event to the first that takes it (full-screen button, story, menus,
// world). And the cursor the map needs under the mouse.

#include <cmath>

#include "engine/platform/window/win_window.h"
#include "game/app/game.h"

namespace KX {

namespace {

// Screen coordinates run from -1 to 1, so 0.9 leaves a strip of 5% of the screen at each side.
constexpr float kEdge = 0.9f;
constexpr float kScrollSpeed = 48.0f;

bool OnScreen(float x, float y) {
    return x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f;
}

}  // namespace

void Game::ServeMouse() {
    ScrollAtEdges();
    const bool focused = GetFocus() == window_.GetHWND();
    I3D::MouseEvent event;
    // Events are taken from the queue even without focus and then dropped, so they cannot pile up
    // and act once the window has focus again.
    while (mouse_.GetEvent(event))
        if (focused) ServeMouseEvent(event);
}

void Game::ScrollAtEdges() {
    const float x = mouse_.X(), y = mouse_.Y();
    if (!OnScreen(x, y) || !IsMissionRunning()) return;
    // Still the previous frame's time, because FrameSteps updates the clock after the input.
    const float d = clock_.dt;
    // The four tests are independent, so a mouse in a corner scrolls along both axes.
    if (x < -kEdge) world_.MoveCamera({-kScrollSpeed * d, 0, 0});
    if (x > kEdge) world_.MoveCamera({kScrollSpeed * d, 0, 0});
    if (y < -kEdge) world_.MoveCamera({0, 0, -kScrollSpeed * d});
    if (y > kEdge) world_.MoveCamera({0, 0, kScrollSpeed * d});
    const float wheel = float(mouse_.Wheel());
    // The first reading only sets the baseline. Without it, whatever the wheel had counted before
    // would move the camera at once.
    if (!wheelSeen_) {
        wheelSeen_ = true;
        lastWheel_ = wheel;
    }
    // Each frame takes a tenth of the new wheel movement and keeps nine tenths of the old value.
    // If the reading jumps by 120, the value runs 12, 10.8, 9.72 and so on, and the camera moves
    // 1.2, 1.08, 0.972 until the value falls to 0.01.
    smoothWheel_ = 0.1f * (wheel - lastWheel_) + 0.9f * smoothWheel_;
    if (std::fabs(smoothWheel_) > 0.01f) world_.MoveCameraLocal({0, 0, 0.1f * smoothWheel_});
    lastWheel_ = wheel;
}

void Game::ServeMouseEvent(const I3D::MouseEvent& event) {
    const I3D::Vector2 point{event.x, event.y};
    const I3D::Vector2 start{event.startX, event.startY};
    switch (event.type) {
        case I3D::MouseClick:
            if (fullscreenButton_.Contains(event.x, event.y)) {
                window_.ToggleFullscreen();
            } else if (storyItem_) {
                news_.OnClick(event.x, event.y);
            } else if (!menus_.OnClick(event.x, event.y) && IsMissionRunning()) {
                world_.Click(point);
            }
            break;
        case I3D::MousePress:
            if (IsMissionRunning()) world_.MouseDown(point);
            break;
        case I3D::MouseDragEnd:
            if (IsMissionRunning()) world_.MouseUp(start, point);
            break;
        case I3D::MouseRightClick:
            if (IsMissionRunning()) world_.ClearSelection();
            break;
        case I3D::MouseDragMove:
            if (IsMissionRunning()) world_.Drag(start, point);
            break;
        default:
            break;
    }
}

void Game::ChooseCursor() {
    if (!IsMissionRunning()) {
        mouse_.SetCursorTexture(mouse_.DefaultCursor());
        return;
    }
    IDirect3DTexture8* cursor = MapCursor(world_.ClassifyPoint({mouse_.X(), mouse_.Y()}));
    // A null result leaves the cursor as it was.
    if (cursor) mouse_.SetCursorTexture(cursor);
}

}  // namespace KX
