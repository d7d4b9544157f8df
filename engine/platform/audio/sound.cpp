#include "engine/platform/audio/sound.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/data_path.h"
#include "engine/core/exceptions.h"
#include "engine/platform/audio/wav_file.h"

namespace I3D {

namespace {

constexpr LONG kSoundVolume = -1000;  // -10 dB, the same for every sound

// The pan of a sounding object is its screen position, which is huge or
// infinite near the camera plane: clamp before converting.
LONG PanFromPosition(float pan) {
    const double scaled = double(pan) * 1000.0;
    if (scaled <= DSBPAN_LEFT) return DSBPAN_LEFT;
    if (scaled >= DSBPAN_RIGHT) return DSBPAN_RIGHT;
    return LONG(scaled);
}

// Maps a device result of Play to the loader's text, or nothing when play
// may go on.
const char* PlayFailureText(HRESULT result) {
    switch (result) {
        case DSERR_INVALIDCALL:
            return "DSSound::Play: DSERR_INVALIDCALL";
        case DSERR_INVALIDPARAM:
            return "DSSound::Play: DSERR_INVALIDPARAM";
        case DSERR_PRIOLEVELNEEDED:
            return "DSSound::Play: DSERR_PRIOLEVELNEEDED";
        default:
            return nullptr;
    }
}

}  // namespace

DSSound::~DSSound() {
    ReleaseBuffers();
}

void DSSound::ReleaseBuffers() {
    for (IDirectSoundBuffer* buffer : buffers_)
        if (buffer) buffer->Release();
    buffers_.SetCount(0);
}

void DSSound::Create(IDirectSound8* device, const char* name, int32_t copies) {
    ReleaseBuffers();
    loaded_ = false;
    // The name is kept even without a device, so that the collection finds
    // the silent sound again instead of making a new one per request.
    name_ = name ? name : "";
    if (!device) return;
    count_ = copies;
    next_ = 0;
    if (count_ < 1) return;  // nothing to play from
    CreateBuffers(device);
}

void DSSound::CreateBuffers(IDirectSound8* device) {
    const std::optional<std::string> file = ReadDataFile(name_);
    const WavChunks wav = ReadWavChunks(file, name_);

    DSBUFFERDESC desc;
    desc.dwFlags = DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = wav.dataSize;
    desc.lpwfxFormat = &wav.format;
    IDirectSoundBuffer* first = nullptr;
    if (device->CreateSoundBuffer(&desc, &first, nullptr) != DS_OK || !first) return;
    buffers_.Append(first);

    void* audio = nullptr;
    DWORD locked = 0;
    if (first->Lock(0, 0, &audio, &locked, nullptr, nullptr, DSBLOCK_ENTIREBUFFER) != DS_OK) {
        ReleaseBuffers();
        throw IEX::TextException("DSSound::Create Locking of sound buffer failed");
    }
    const size_t n = locked < wav.dataSize ? locked : wav.dataSize;
    std::memcpy(audio, file->data() + wav.dataOffset, n);
    std::memset(static_cast<uint8_t*>(audio) + n, 0, locked - n);
    first->Unlock(audio, locked, nullptr, 0);

    for (int32_t i = 1; i < count_; ++i) {
        IDirectSoundBuffer* copy = nullptr;
        device->DuplicateSoundBuffer(first, &copy);
        buffers_.Append(copy);
    }
    loaded_ = true;
}

void DSSound::Play(float pan) {
    if (!loaded_) return;
    int32_t b = -1;
    for (int32_t i = 0; i < count_; ++i) {
        const int32_t candidate = (next_ + i) % count_;
        DWORD status = 0;
        if (!buffers_[candidate]) continue;
        buffers_[candidate]->GetStatus(&status);
        if (!(status & DSBSTATUS_PLAYING)) {
            b = candidate;
            break;
        }
    }
    if (b < 0) return;  // every copy is sounding
    IDirectSoundBuffer* buffer = buffers_[b];

    // Pan and volume go first, so that the mixer never plays the start of
    // the sound with the pan of the copy's previous play.
    if (!std::isnan(pan)) buffer->SetPan(PanFromPosition(pan));
    buffer->SetVolume(kSoundVolume);
    HRESULT result = buffer->Play(0, 0, 0);
    if (result == DSERR_BUFFERLOST) {
        // A lost buffer is restored once; if that fails this play is silent.
        if (buffer->Restore() != DS_OK) return;
        result = buffer->Play(0, 0, 0);
        if (result == DSERR_BUFFERLOST) return;
    }
    if (const char* text = PlayFailureText(result)) throw IEX::TextException(text);
    next_ = b + 1;
}

SoundCollection::~SoundCollection() {
    Clear();
    if (device_) device_->Release();
    device_ = nullptr;
}

void SoundCollection::Create(HWND window) {
    Clear();
    if (device_) device_->Release();
    device_ = nullptr;
    window_ = window;
    IDirectSound8* device = nullptr;
    if (DirectSoundCreate8(nullptr, &device, nullptr) == DS_OK && device) {
        device->SetCooperativeLevel(window_, DSSCL_NORMAL);
        device_ = device;
    }
}

DSSound* SoundCollection::Get(const char* fileName, int32_t copies) {
    const char* name = fileName ? fileName : "";
    for (DSSound* sound : sounds_)
        if (sound->GetName() == name) return sound;
    auto sound = std::make_unique<DSSound>();
    sound->Create(device_, name, copies);
    sounds_.Append(sound.get());
    return sound.release();
}

void SoundCollection::Clear() {
    for (DSSound* sound : sounds_) delete sound;
    sounds_.SetCount(0);
}

}  // namespace I3D
