#pragma once
// Our DirectSound-like layer: a sound device and sound buffers that play
// through the process's audio mixer. Each buffer (every duplicate too) is
// one mixer voice with its own position, pan and volume; duplicates share
// the sample data. Volumes and pans are in hundredths of a decibel.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/audio/audio_mixer.h"
#include "engine/platform/win_types.h"

using HRESULT = int32_t;

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_INVALIDPARAM = HRESULT(0x80070057);
constexpr HRESULT DSERR_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT DSERR_INVALIDCALL = HRESULT(0x88780032);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = HRESULT(0x88780046);
constexpr HRESULT DSERR_BADFORMAT = HRESULT(0x88780064);
constexpr HRESULT DSERR_NODRIVER = HRESULT(0x88780078);
constexpr HRESULT DSERR_BUFFERLOST = HRESULT(0x88780096);

constexpr DWORD DSSCL_NORMAL = 0x00000001;
constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;
constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr DWORD DSBPLAY_LOOPING = 0x00000001;

constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_CENTER = 0;
constexpr LONG DSBPAN_RIGHT = 10000;
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;

constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};

struct DSBUFFERDESC {
    DWORD dwSize = sizeof(DSBUFFERDESC);
    DWORD dwFlags = 0;
    DWORD dwBufferBytes = 0;
    DWORD dwReserved = 0;
    const WAVEFORMATEX* lpwfxFormat = nullptr;
};

// Smallest and largest buffers a device accepts, and the rates it plays.
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 200000;

class IDirectSound8;

class IDirectSoundBuffer {
  public:
    // With DSBLOCK_ENTIREBUFFER the whole buffer comes back in audio1; the
    // second part is always empty (the buffers are never used as rings).
    HRESULT Lock(DWORD offset, DWORD bytes, void** audio1, DWORD* bytes1, void** audio2,
                 DWORD* bytes2, DWORD flags);
    // Hands the written bytes to the mixer.
    HRESULT Unlock(void* audio1, DWORD bytes1, void* audio2, DWORD bytes2);
    // Plays once from the start; looping is not supported.
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
    HRESULT Stop();
    HRESULT GetStatus(DWORD* status);
    // Refuses values outside DSBPAN_LEFT..DSBPAN_RIGHT and keeps the pan.
    HRESULT SetPan(LONG pan);
    HRESULT GetPan(LONG* pan);
    // Refuses values outside DSBVOLUME_MIN..DSBVOLUME_MAX.
    HRESULT SetVolume(LONG volume);
    HRESULT GetVolume(LONG* volume);
    // Makes a lost buffer playable again.
    HRESULT Restore();
    ULONG Release();

    // Test support: the buffer reports itself lost until restored.
    void MarkLostForTests() { lost_ = true; }

  private:
    friend class IDirectSound8;
    struct Data {
        WAVEFORMATEX format;
        std::vector<uint8_t> bytes;  // what Lock hands out
        Audio::SharedSamples samples;
    };
    explicit IDirectSoundBuffer(std::shared_ptr<Data> data);
    ~IDirectSoundBuffer() = default;
    void ApplyGains();

    std::shared_ptr<Data> data_;
    Audio::Voice voice_;
    LONG pan_ = DSBPAN_CENTER;
    LONG volume_ = DSBVOLUME_MAX;
    bool locked_ = false;
    bool lost_ = false;
};

class IDirectSound8 {
  public:
    // Accepts plain PCM only: 1 or 2 channels of 8 or 16 bits, a rate the
    // device plays and a block align that matches; anything else is
    // DSERR_BADFORMAT.
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer);
    // A new buffer sharing original's data, with its own voice.
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate);
    HRESULT SetCooperativeLevel(HWND window, DWORD level);
    ULONG Release();

  private:
    friend HRESULT DirectSoundCreate8(const void*, IDirectSound8**, void*);
    IDirectSound8() = default;
    ~IDirectSound8() = default;
};

// The default device (deviceGuid must be null). DSERR_NODRIVER when the
// process has no audio output.
HRESULT DirectSoundCreate8(const void* deviceGuid, IDirectSound8** device, void* outer);

// The formats a sound buffer accepts (PCM, 1 or 2 channels of 8 or 16 bits,
// a rate in the buffer's range, a matching block size); CreateSoundBuffer
// refuses any other with DSERR_BADFORMAT.
bool PlayableFormat(const WAVEFORMATEX& format);

// Faults tests can inject into the layer.
struct DirectSoundFaults {
    bool noDevice = false;
    bool failCreateBuffer = false;
    bool failLock = false;
    bool failRestore = false;
    HRESULT playResult = DS_OK;  // returned by every Play when not DS_OK
};
DirectSoundFaults& DirectSoundFaultsForTests();
