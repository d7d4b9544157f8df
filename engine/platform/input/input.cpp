/*
 * Polls the system mouse and turns its buffered records into queued button events and a wheel
 * position. Create opens and configures the device; each Update pumps platform events first, so
 * that the device has fresh records, and then drains them; GetEvent hands the button events out
 * oldest first. Without a device, Update returns at once and nothing changes.
 */
#include "engine/platform/input/input.h"

#include "engine/core/exceptions.h"
#include "engine/platform/window/win_window.h"

namespace I3D {

namespace {

constexpr DWORD kBufferedRecords = 16;
// A device that keeps reporting more data cannot hold up the frame.
constexpr int kMostReadsPerUpdate = 64;

}  // namespace

Input::~Input() {
    Release();
}

// Also runs at the start of Create, so the pointers are nulled to make repeated calls harmless.
// Events still queued are lost.
void Input::Release() {
    if (device_) {
        device_->Unacquire();
        device_->Release();
    }
    if (directInput_) directInput_->Release();
    device_ = nullptr;
    directInput_ = nullptr;
    events_.SetCount(0);
}

void Input::Create(HWND window, DeviceFailure onFailure) {
    Release();
    // The result is not needed: a failed call leaves directInput_ null, which the next test
    // catches.
    DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, &directInput_, nullptr);
    if (!directInput_ || directInput_->CreateDevice(GUID_SysMouse, &device_, nullptr) != DI_OK ||
        !device_) {
        device_ = nullptr;
        if (onFailure == DeviceFailure::Throw)
            throw IEX::TextException("Input::Create: DirectInput CreateDevice failed");
        return;
    }
    device_->SetDataFormat(&c_dfDIMouse2);
    device_->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    DIPROPDWORD property;
    property.dwData = DIPROPAXISMODE_ABS;
    device_->SetProperty(DIPROP_AXISMODE, &property.diph);
    property.dwData = kBufferedRecords;
    device_->SetProperty(DIPROP_BUFFERSIZE, &property.diph);
    device_->Acquire();
    DIMOUSESTATE2 state;
    device_->GetDeviceState(sizeof state, &state);
    // Later positions are measured from here: with an origin of 240, a record of 360 gives a wheel
    // of 120.
    wheelOrigin_ = state.lZ;
    wheel_ = 0;
}

void Input::Update() {
    if (!device_) return;
    PumpPlatformEvents();
    GetCursorPos(&cursor_);
    DIDEVICEOBJECTDATA records[kBufferedRecords];
    HRESULT result = DI_BUFFEROVERFLOW;
    // At most 64 reads of 16 records, 1024 in all, are taken per call; what remains waits for the
    // next Update.
    for (int read = 0; result == DI_BUFFEROVERFLOW && read < kMostReadsPerUpdate; ++read) {
        DWORD count = kBufferedRecords;
        result = device_->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0);
        if (result != DI_OK && result != DI_BUFFEROVERFLOW) count = 0;
        for (DWORD i = 0; i < count; ++i) {
            const DIDEVICEOBJECTDATA& r = records[i];
            if (r.dwOfs == DIMOFS_Z) {
                wheel_ = int32_t(r.dwData - uint32_t(wheelOrigin_));  // wraps, never overflows
            } else if (r.dwOfs >= DIMOFS_BUTTON0 && r.dwOfs <= DIMOFS_BUTTON3) {
                MouseButtonEvent e;
                e.button = int32_t(r.dwOfs - DIMOFS_BUTTON0);
                // Bit 7 is set while the button is down, so the flag is its inverse.
                e.released = (r.dwData & 0x80) ? 0 : 1;
                e.x = cursor_.x;
                e.y = cursor_.y;
                events_.Append(e);
            }
        }
    }
}

bool Input::GetEvent(MouseButtonEvent& event) {
    if (events_.Count() == 0) return false;
    event = events_[0];
    for (int32_t i = 1; i < events_.Count(); ++i) events_[i - 1] = events_[i];
    events_.SetCount(events_.Count() - 1);
    return true;
}

}  // namespace I3D
