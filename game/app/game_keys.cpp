// The keyboard: one action per key press (held keys repeat by the
// keyboard's own auto-repeat). Map keys act only while a mission runs.

#include "engine/core/matrix.h"
#include "game/app/game.h"

namespace KX {

namespace {

using I3D::Vector3;

enum class KeyAction {
    None,
    Escape,
    Turn,
    Move,
    MoveLocal,
    WorldPhysicsOverlay,
    Pause,
    QuadTreeOverlay,
    WorldRenderOverlay,
    GameOverlay,
    Orders,
    DebugText,
    Wireframe,
};

// Binds up to two key codes to one action. An action with a single key repeats its code in both
// places. mapKey limits the binding to a running mission, and delta holds angles for Turn,
// distances for Move and MoveLocal, and is ignored by the other actions.
struct KeyBinding {
    uint8_t keys[2];
    KeyAction action;
    bool mapKey;
    Vector3 delta;
};

// Distance and angle for one key press. They are not scaled by frame time, so a held key moves the
// camera at the keyboard's repeat rate.
constexpr float kStep = 4.0f;
constexpr float kAngle = 0.02f;

// FindKey takes the first row that holds a code, so each code may stand in one row only. Codes 33
// and 105, Page Up and 9 on the number pad, share a row and both turn the camera by -0.02 about
// the first axis.
constexpr KeyBinding kKeys[] = {
    {{27, 27}, KeyAction::Escape, false, {}},
    {{33, 105}, KeyAction::Turn, true, {-kAngle, 0, 0}},
    {{34, 99}, KeyAction::Turn, true, {kAngle, 0, 0}},
    {{35, 97}, KeyAction::Move, true, {0, -kStep, 0}},
    {{36, 103}, KeyAction::Move, true, {0, kStep, 0}},
    {{37, 100}, KeyAction::Move, true, {-kStep, 0, 0}},
    {{38, 104}, KeyAction::Move, true, {0, 0, kStep}},
    {{39, 102}, KeyAction::Move, true, {kStep, 0, 0}},
    {{40, 98}, KeyAction::Move, true, {0, 0, -kStep}},
    {{45, 96}, KeyAction::Turn, true, {0, -kAngle, 0}},
    {{46, 110}, KeyAction::Turn, true, {0, kAngle, 0}},
    {{106, 106}, KeyAction::Turn, true, {0, 0, -kAngle}},
    {{111, 111}, KeyAction::Turn, true, {0, 0, kAngle}},
    {{107, 107}, KeyAction::MoveLocal, true, {0, 0, kStep}},
    {{109, 109}, KeyAction::MoveLocal, true, {0, 0, -kStep}},
    {{'E', 101}, KeyAction::WorldPhysicsOverlay, true, {}},
    {{'P', 112}, KeyAction::Pause, false, {}},
    {{'Q', 113}, KeyAction::QuadTreeOverlay, true, {}},
    {{'R', 114}, KeyAction::WorldRenderOverlay, true, {}},
    {{'S', 115}, KeyAction::GameOverlay, false, {}},
    {{'T', 116}, KeyAction::Orders, false, {}},
    {{'U', 117}, KeyAction::DebugText, false, {}},
    {{'W', 119}, KeyAction::Wireframe, false, {}},
};

const KeyBinding* FindKey(uint8_t key) {
    for (const KeyBinding& binding : kKeys)
        if (binding.keys[0] == key || binding.keys[1] == key) return &binding;
    return nullptr;
}

}  // namespace

// ServeEvents calls this with the low byte of each WM_KEYDOWN. Unbound keys are ignored, and so
// are map keys outside a mission. Pause, for instance, is no map key and flips the clock's flag in
// the menus too.
void Game::OnKey(uint8_t key) {
    const KeyBinding* binding = FindKey(key);
    if (!binding || (binding->mapKey && !IsMissionRunning())) return;
    switch (binding->action) {
        case KeyAction::None:
            break;
        case KeyAction::Escape:
            OnEscape();
            break;
        case KeyAction::Turn:
            world_.TurnCamera(binding->delta);
            break;
        case KeyAction::Move:
            world_.MoveCamera(binding->delta);
            break;
        case KeyAction::MoveLocal:
            world_.MoveCameraLocal(binding->delta);
            break;
        case KeyAction::WorldPhysicsOverlay:
            worldPhysicsOverlay_.visible = !worldPhysicsOverlay_.visible;
            break;
        case KeyAction::Pause:
            clock_.paused = !clock_.paused;
            break;
        case KeyAction::QuadTreeOverlay:
            quadTreeOverlay_.visible = !quadTreeOverlay_.visible;
            break;
        case KeyAction::WorldRenderOverlay:
            worldRenderOverlay_.visible = !worldRenderOverlay_.visible;
            break;
        case KeyAction::GameOverlay:
            profiler_.visible = !profiler_.visible;
            break;
        case KeyAction::Orders:
            // Opened with data, because the orders text reaches a menu through CIData::GetText.
            OpenMenu("Orders.ini", true);
            break;
        case KeyAction::DebugText:
            showDebugText_ = !showDebugText_;
            break;
        case KeyAction::Wireframe:
            ToggleWireframe();
            break;
    }
}

// The first case that applies takes the key: a playing story item, then the credits, then a closed
// menu. If a menu is already open and neither of the others applies, nothing happens here.
void Game::OnEscape() {
    if (storyItem_) {
        // Skips to the following item. An empty or unknown name makes SetStoryItem clear the
        // story, which is how the last item ends.
        SetStoryItem(storyItem_->next.c_str());
    } else if (state_ == kCredits) {
        SetState(kMainMenu);
    } else if (!menus_.IsOpen()) {
        OpenMenu(IsMissionRunning() ? "MainGame.ini" : "MainMenu.ini", true);
    }
}

void Game::ToggleWireframe() {
    // The flag changes even without a device, since later frames read it: DrawFrame picks the
    // background colour by it, and DrawMission sets the wireframe fill mode again after the news
    // is drawn.
    wireframe_ = !wireframe_;
    if (context_.device)
        context_.device->SetRenderState(D3DRS_FILLMODE,
                                        wireframe_ ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
}

}  // namespace KX
