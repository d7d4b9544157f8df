#pragma once
// The mouse as the game reads it: button changes as a queue of press and
// release events stamped with the cursor position, and the wheel as a
// position relative to where it stood when the input was created. Keys do
// not come through here: they arrive as window messages.

#include <cstdint>

#include "engine/core/growable_array.h"
#include "engine/platform/input/dinput.h"
#include "engine/platform/win_types.h"

namespace I3D {

struct MouseButtonEvent {
    int32_t button = 0;    // 0 to 3
    int32_t released = 0;  // 1 when the button went up, 0 when it went down
    int32_t x = 0, y = 0;  // the cursor (screen pixels) at the Update that read it
};

class Input {
  public:
    enum class DeviceFailure { Throw, Ignore };

    Input() = default;
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Opens the system mouse for window. A mouse that cannot be opened
    // throws "Input::Create: DirectInput CreateDevice failed", or with
    // DeviceFailure::Ignore leaves an input that never reports anything.
    void Create(HWND window, DeviceFailure onFailure = DeviceFailure::Throw);
    // Reads the cursor and every buffered mouse change since the last call.
    void Update();
    // Takes the oldest queued event; false when there is none.
    bool GetEvent(MouseButtonEvent& event);

    POINT GetCursor() const { return cursor_; }
    int32_t GetWheel() const { return wheel_; }
    int32_t GetQueuedCount() const { return events_.Count(); }

  private:
    void Release();

    IDirectInputDevice8* device_ = nullptr;
    IDirectInput8* directInput_ = nullptr;
    POINT cursor_;
    int32_t wheel_ = 0;
    int32_t wheelOrigin_ = 0;
    GrowableArray<MouseButtonEvent> events_;
};

}  // namespace I3D
