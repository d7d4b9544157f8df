#pragma once
// Our own definitions of the Win32 types and values the engine's Parts use.
// Widths follow the 32-bit platform the data and formats were made for.

#include <cstdint>

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using INT_PTR = intptr_t;
// Pointer-wide, as on 64-bit Windows: WM_INITDIALOG carries an object
// pointer. Window events keep only the low 32 bits of each word.
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Opaque handles of the platform layer.
struct PlatformWindow;
using HWND = PlatformWindow*;
struct PlatformInstance;
using HINSTANCE = PlatformInstance*;

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_MOUSEMOVE = 0x0200;

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;

inline WORD LOWORD(DWORD v) {
    return WORD(v & 0xFFFF);
}
inline WORD HIWORD(DWORD v) {
    return WORD((v >> 16) & 0xFFFF);
}
