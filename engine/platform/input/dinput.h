#pragma once
// Our DirectInput-like mouse: a device fed with every display event the
// window layer pumps (through its event observers) while it is acquired.
// Buttons and the wheel become buffered records as the system mouse
// reports them: one record per change, the wheel as an absolute position
// that moves 120 per notch.

#include <cstdint>
#include <deque>

#include "engine/platform/win_types.h"

union SDL_Event;

using HRESULT = int32_t;

constexpr HRESULT DI_OK = 0;
// More records were waiting than the read could take: read again.
constexpr HRESULT DI_BUFFEROVERFLOW = 1;
constexpr HRESULT DIERR_INVALIDPARAM = HRESULT(0x80070057);
constexpr HRESULT DIERR_NOTACQUIRED = HRESULT(0x8007000C);
constexpr HRESULT DIERR_DEVICENOTREG = HRESULT(0x80040154);

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;
constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;

// Offsets of the fields of the extended mouse state, as records name them.
constexpr DWORD DIMOFS_X = 0;
constexpr DWORD DIMOFS_Y = 4;
constexpr DWORD DIMOFS_Z = 8;
constexpr DWORD DIMOFS_BUTTON0 = 12;
constexpr DWORD DIMOFS_BUTTON1 = 13;
constexpr DWORD DIMOFS_BUTTON2 = 14;
constexpr DWORD DIMOFS_BUTTON3 = 15;
constexpr DWORD DIMOFS_BUTTON7 = 19;

constexpr LONG WHEEL_DELTA = 120;

struct DIMOUSESTATE2 {
    LONG lX = 0, lY = 0, lZ = 0;
    BYTE rgbButtons[8] = {};
};

struct DIDEVICEOBJECTDATA {
    DWORD dwOfs = 0;
    DWORD dwData = 0;  // buttons: bit 7 set while pressed; axes: the position
    DWORD dwTimeStamp = 0;
    DWORD dwSequence = 0;
};

struct DIDATAFORMAT {
    DWORD dwSize = sizeof(DIDATAFORMAT);
    DWORD dwDataSize = 0;
};
// The extended mouse format: a 20-byte state.
extern const DIDATAFORMAT c_dfDIMouse2;

struct DIGUID {
    uint32_t id = 0;
    bool operator==(const DIGUID&) const = default;
};
inline constexpr DIGUID GUID_SysMouse{1};

enum DIPROP { DIPROP_BUFFERSIZE = 1, DIPROP_AXISMODE = 2 };
constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPROPAXISMODE_ABS = 0;
constexpr DWORD DIPROPAXISMODE_REL = 1;

struct DIPROPHEADER {
    DWORD dwSize = 0;
    DWORD dwHeaderSize = sizeof(DIPROPHEADER);
    DWORD dwObj = 0;
    DWORD dwHow = DIPH_DEVICE;
};
struct DIPROPDWORD {
    DIPROPHEADER diph{sizeof(DIPROPDWORD)};
    DWORD dwData = 0;
};

class IDirectInputDevice8 {
  public:
    HRESULT SetDataFormat(const DIDATAFORMAT* format);
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    HRESULT SetProperty(DIPROP property, const DIPROPHEADER* header);
    // Starts taking events; the buffer starts empty.
    HRESULT Acquire();
    HRESULT Unacquire();
    HRESULT GetDeviceState(DWORD size, void* state);
    // Takes up to *count records, oldest first. DI_BUFFEROVERFLOW when more
    // are waiting (so that a caller reading in a loop loses none).
    HRESULT GetDeviceData(DWORD recordSize, DIDEVICEOBJECTDATA* records, DWORD* count, DWORD flags);
    ULONG Release();

    // The device's view of one display event; the observer calls this.
    void OnEvent(const SDL_Event& event);

  private:
    friend class IDirectInput8;
    IDirectInputDevice8() = default;
    ~IDirectInputDevice8();
    void Append(DWORD offset, DWORD data);
    void OnButton(uint8_t sdlButton, bool down);
    void OnWheel(float steps);

    bool formatSet_ = false;
    bool acquired_ = false;
    bool relative_ = false;
    int observer_ = 0;
    DWORD bufferSize_ = 0;
    DWORD sequence_ = 0;
    DIMOUSESTATE2 state_;
    float wheelRemainder_ = 0.0f;
    std::deque<DIDEVICEOBJECTDATA> records_;
};

class IDirectInput8 {
  public:
    // DIERR_DEVICENOTREG for anything but the system mouse.
    HRESULT CreateDevice(const DIGUID& guid, IDirectInputDevice8** device, void* outer);
    ULONG Release();

  private:
    friend HRESULT DirectInput8Create(HINSTANCE, DWORD, IDirectInput8**, void*);
    IDirectInput8() = default;
    ~IDirectInput8() = default;
};

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, IDirectInput8** input, void* outer);

// Faults tests can inject into the layer.
struct DirectInputFaults {
    bool failCreateDevice = false;
    // Every read reports more records waiting, as a stuck device would.
    bool alwaysOverflow = false;
};
DirectInputFaults& DirectInputFaultsForTests();

// Test support: queue display events as the system delivers them, to be
// read at the next pump. button: 0 left, 1 right, 2 middle, 3 and 4 the
// side buttons. False when the display's event queue is not running.
bool PushMouseButtonForTests(int button, bool down);
bool PushMouseWheelForTests(float notches, bool flipped = false);
bool PushMouseMotionForTests(int dx, int dy);
