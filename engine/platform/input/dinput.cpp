/*
 * Turns SDL mouse events into a current state and a queue of change records, read through calls
 * shaped like DirectInput's. Acquire registers the device as an event observer; from then on
 * OnEvent sends each event down the button, wheel or motion path, which updates state_ and then
 * queues a record through Append. GetDeviceState copies the state and GetDeviceData drains the
 * queue. A data format must be set before Acquire succeeds, and no record is kept until a nonzero
 * buffer size is set. The test functions at the end push made-up events into SDL's queue, so they
 * take the same path.
 */
#include "engine/platform/input/dinput.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

#include "engine/platform/window/sdl_event_hooks.h"

const DIDATAFORMAT c_dfDIMouse2{sizeof(DIDATAFORMAT), sizeof(DIMOUSESTATE2)};

namespace {

// Records kept for a device nobody reads; older changes are dropped first.
constexpr size_t kMostRecordsKept = 4096;

// Acquire hands over the device as the untyped pointer, so it must stay alive until Unacquire
// removes the observer.
void Observe(const SDL_Event& event, void* device) {
    static_cast<IDirectInputDevice8*>(device)->OnEvent(event);
}

// SDL's button numbers to the system mouse's: left, right, middle, then
// the side buttons. -1 for none.
int MouseButtonIndex(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

}  // namespace

// One set of faults serves every device in the process, and a fault stays on until it is cleared.
DirectInputFaults& DirectInputFaultsForTests() {
    static DirectInputFaults faults;
    return faults;
}

// Once the out pointer itself is valid it is nulled before the other checks, so a caller may test
// the pointer instead of the result.
HRESULT DirectInput8Create(HINSTANCE, DWORD version, IDirectInput8** input, void* outer) {
    if (!input) return DIERR_INVALIDPARAM;
    *input = nullptr;
    if (version != DIRECTINPUT_VERSION || outer) return DIERR_INVALIDPARAM;
    *input = new IDirectInput8;
    return DI_OK;
}

HRESULT IDirectInput8::CreateDevice(const DIGUID& guid, IDirectInputDevice8** device, void* outer) {
    if (!device) return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (outer) return DIERR_INVALIDPARAM;
    if (!(guid == GUID_SysMouse) || DirectInputFaultsForTests().failCreateDevice)
        return DIERR_DEVICENOTREG;
    *device = new IDirectInputDevice8;
    return DI_OK;
}

ULONG IDirectInput8::Release() {
    delete this;
    return 0;
}

// Release deletes the device even while it is acquired, so the observer has to be removed here, or
// a later event would reach freed memory.
IDirectInputDevice8::~IDirectInputDevice8() {
    Unacquire();
}

ULONG IDirectInputDevice8::Release() {
    delete this;
    return 0;
}

// Only the size is examined and nothing of the format is stored: records and state use the
// DIMOUSESTATE2 layout regardless. The call's lasting effect is to let Acquire succeed.
HRESULT IDirectInputDevice8::SetDataFormat(const DIDATAFORMAT* format) {
    if (!format || format->dwDataSize != sizeof(DIMOUSESTATE2)) return DIERR_INVALIDPARAM;
    formatSet_ = true;
    return DI_OK;
}

HRESULT IDirectInputDevice8::SetCooperativeLevel(HWND, DWORD flags) {
    // Display events reach the process only for its own windows, so the
    // background mode sees what the foreground mode would.
    return (flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE)) ? DI_OK : DIERR_INVALIDPARAM;
}

HRESULT IDirectInputDevice8::SetProperty(DIPROP property, const DIPROPHEADER* header) {
    if (!header || header->dwSize < sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
    // The header is the first member of DIPROPDWORD, so its address is also that of the whole
    // property; the size check above must come first.
    const DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    switch (property) {
        case DIPROP_BUFFERSIZE:
            bufferSize_ = value;
            return DI_OK;
        case DIPROP_AXISMODE:
            relative_ = value == DIPROPAXISMODE_REL;
            return DI_OK;
    }
    return DIERR_INVALIDPARAM;
}

// A repeated call changes nothing, which keeps waiting records and avoids a second observer. After
// an Unacquire, only the records start afresh: the axis positions, button states, wheel fraction
// and sequence number carry on.
HRESULT IDirectInputDevice8::Acquire() {
    if (!formatSet_) return DIERR_INVALIDPARAM;
    if (acquired_) return DI_OK;
    acquired_ = true;
    records_.clear();
    observer_ = I3D::AddSdlEventObserver(&Observe, this);
    return DI_OK;
}

HRESULT IDirectInputDevice8::Unacquire() {
    if (!acquired_) return DI_OK;
    I3D::RemoveSdlEventObserver(observer_);
    acquired_ = false;
    return DI_OK;
}

HRESULT IDirectInputDevice8::GetDeviceState(DWORD size, void* state) {
    if (!state || size != sizeof(DIMOUSESTATE2)) return DIERR_INVALIDPARAM;
    if (!acquired_) return DIERR_NOTACQUIRED;
    std::memcpy(state, &state_, sizeof state_);
    return DI_OK;
}

HRESULT IDirectInputDevice8::GetDeviceData(DWORD recordSize, DIDEVICEOBJECTDATA* records,
                                           DWORD* count, DWORD) {
    if (!count || recordSize != sizeof(DIDEVICEOBJECTDATA)) return DIERR_INVALIDPARAM;
    if (!acquired_) {
        *count = 0;
        return DIERR_NOTACQUIRED;
    }
    DWORD taken = 0;
    // A null records pointer takes nothing, so *count becomes 0 while the result still tells
    // whether records wait. With 20 waiting and room for 16, the first read takes 16 and returns
    // DI_BUFFEROVERFLOW, the second takes 4 and returns DI_OK.
    while (taken < *count && !records_.empty() && records) {
        records[taken++] = records_.front();
        records_.pop_front();
    }
    *count = taken;
    if (DirectInputFaultsForTests().alwaysOverflow) return DI_BUFFEROVERFLOW;
    return records_.empty() ? DI_OK : DI_BUFFEROVERFLOW;
}

void IDirectInputDevice8::Append(DWORD offset, DWORD data) {
    if (bufferSize_ == 0) return;  // an unbuffered device keeps only its state
    if (records_.size() >= kMostRecordsKept) records_.pop_front();
    DIDEVICEOBJECTDATA record;
    record.dwOfs = offset;
    record.dwData = data;
    record.dwTimeStamp = SDL_GetTicks();
    // Numbered only when a record is really stored; a gap in the numbers a reader sees means older
    // records were dropped.
    record.dwSequence = ++sequence_;
    records_.push_back(record);
}

void IDirectInputDevice8::OnButton(uint8_t sdlButton, bool down) {
    const int index = MouseButtonIndex(sdlButton);
    if (index < 0) return;
    const BYTE value = down ? 0x80 : 0x00;
    if (state_.rgbButtons[index] == value) return;  // no change, no record
    state_.rgbButtons[index] = value;
    // Button offsets are consecutive bytes: the middle button has index 2 and is recorded at 12 +
    // 2 = 14.
    Append(DIMOFS_BUTTON0 + DWORD(index), value);
}

// Whole notches only; a fraction waits for the rest of its notch.
void IDirectInputDevice8::OnWheel(float steps) {
    wheelRemainder_ += steps;
    // Truncation goes toward zero, so both directions wait alike. Steps of 0.5 and then 0.75 give
    // nothing, then a total of 1.25: one notch, a delta of 120, and 0.25 carried over.
    const float whole = std::trunc(wheelRemainder_);
    if (whole == 0.0f) return;
    wheelRemainder_ -= whole;
    const LONG delta = LONG(whole) * WHEEL_DELTA;
    // The sum is made unsigned so that a position running past the end of the range wraps instead
    // of overflowing a signed value.
    state_.lZ = relative_ ? delta : LONG(DWORD(state_.lZ) + DWORD(delta));
    Append(DIMOFS_Z, DWORD(state_.lZ));
}

void IDirectInputDevice8::OnEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            OnButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
            return;
        case SDL_MOUSEWHEEL: {
            float steps = e.wheel.preciseY;
            // Falls back to the whole-step count when no precise value is given.
            if (steps == 0.0f) steps = float(e.wheel.y);
            // A flipped wheel reports its values with the opposite sign; negating them gives both
            // settings the same direction.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            // An infinity or NaN added to wheelRemainder_ would never leave it, and the wheel
            // would be unusable from then on.
            if (std::isfinite(steps)) OnWheel(steps);
            return;
        }
        case SDL_MOUSEMOTION:
            // Both axes are updated before either record is queued, but only an axis that moved
            // gets one. In relative mode the state holds just the last event's movement, so a
            // purely horizontal move sets lY to 0.
            state_.lX = relative_ ? e.motion.xrel : LONG(DWORD(state_.lX) + DWORD(e.motion.xrel));
            state_.lY = relative_ ? e.motion.yrel : LONG(DWORD(state_.lY) + DWORD(e.motion.yrel));
            if (e.motion.xrel) Append(DIMOFS_X, DWORD(state_.lX));
            if (e.motion.yrel) Append(DIMOFS_Y, DWORD(state_.lY));
            return;
        default:
            return;
    }
}

namespace {

bool Push(SDL_Event& e) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    // SDL returns 1 only for an event it queued; 0 means an event filter dropped it and a negative
    // value is an error.
    return SDL_PushEvent(&e) == 1;
}

}  // namespace

bool PushMouseButtonForTests(int button, bool down) {
    static const uint8_t kSdlButtons[5] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE,
                                           SDL_BUTTON_X1, SDL_BUTTON_X2};
    if (button < 0 || button > 4) return false;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = kSdlButtons[button];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    return Push(e);
}

bool PushMouseWheelForTests(float notches, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = notches;
    // The cast drops the fraction, so half a notch gives 0 here; OnEvent still sees 0.5 because it
    // reads preciseY first.
    e.wheel.y = int(notches);
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return Push(e);
}

bool PushMouseMotionForTests(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return Push(e);
}
