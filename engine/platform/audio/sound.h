#pragma once
// Sound effects: each WAV file is loaded once, on first request, into
// several sound buffers so that it can sound several times at once.

#include <cstdint>
#include <string>

#include "engine/core/growable_array.h"
#include "engine/platform/audio/dsound.h"
#include "engine/platform/win_types.h"

namespace I3D {

class DSSound {
  public:
    DSSound() = default;
    ~DSSound();
    DSSound(const DSSound&) = delete;
    DSSound& operator=(const DSSound&) = delete;

    // Loads name into copies buffers. Without a device, or when the device
    // cannot make the buffer, the sound stays silent. A missing or broken
    // file throws the loader's text exception.
    void Create(IDirectSound8* device, const char* name, int32_t copies);
    // Plays the first idle copy from the round-robin start; dropped when
    // every copy is sounding. pan: -1 (left) .. 1 (right), times 1000 in
    // the device's units, clamped to its range.
    void Play(float pan);

    const std::string& GetName() const { return name_; }
    int32_t GetCount() const { return count_; }
    int32_t GetNext() const { return next_; }
    bool IsLoaded() const { return loaded_; }
    IDirectSoundBuffer* GetBuffer(int32_t i) const {
        return i >= 0 && i < buffers_.Count() ? buffers_[i] : nullptr;
    }

  private:
    void CreateBuffers(IDirectSound8* device);
    void ReleaseBuffers();

    GrowableArray<IDirectSoundBuffer*> buffers_;
    std::string name_;  // the lookup key, exactly as requested
    int32_t count_ = 0;
    int32_t next_ = 0;
    bool loaded_ = false;
};

class SoundCollection {
  public:
    SoundCollection() = default;
    ~SoundCollection();
    SoundCollection(const SoundCollection&) = delete;
    SoundCollection& operator=(const SoundCollection&) = delete;

    // Opens the default sound device; without one every sound is silent.
    void Create(HWND window);
    // The sound loaded under exactly this name (letter case counts), or a
    // new one loaded now with copies buffers.
    DSSound* Get(const char* fileName, int32_t copies);
    // Destroys every sound.
    void Clear();

    IDirectSound8* GetDevice() const { return device_; }
    int32_t GetSoundCount() const { return sounds_.Count(); }

  private:
    IDirectSound8* device_ = nullptr;
    GrowableArray<DSSound*> sounds_;
    HWND window_ = nullptr;
};

}  // namespace I3D
