/*
 * Implements sound buffers as mixer voices over shared PCM data. A caller creates the device,
 * creates a buffer, writes bytes between Lock and Unlock, and Unlock converts them into the sample
 * block that Play hands to the voice. Duplicates point at the same data, so one Unlock serves them
 * all, while voice, pan, volume, lock and lost state belong to each buffer. Pan and volume are
 * kept in device units and turned into left and right gains whenever either changes.
 */
#include "engine/platform/audio/dsound.h"

#include <cmath>
#include <new>

namespace {

// Hundredths of a decibel to a linear factor; the floor of the range is
// silence, as the device treats it.
float Attenuation(LONG hundredthsOfDb) {
    if (hundredthsOfDb <= DSBVOLUME_MIN) return 0.0f;
    if (hundredthsOfDb >= 0) return 1.0f;
    // There are 100 units to a decibel and 20 decibels to a factor of ten in amplitude, hence
    // 2000. For example, -1000 is -10 dB and gives 10^-0.5, about 0.316.
    return float(std::pow(10.0, double(hundredthsOfDb) / 2000.0));
}

}  // namespace

bool PlayableFormat(const WAVEFORMATEX& f) {
    // The block size is that of one frame: two channels of 16 bits need 2 * 16 / 8 = 4 bytes.
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

DirectSoundFaults& DirectSoundFaultsForTests() {
    static DirectSoundFaults faults;
    return faults;
}

HRESULT DirectSoundCreate8(const void* deviceGuid, IDirectSound8** device, void* outer) {
    if (!device) return DSERR_INVALIDPARAM;
    *device = nullptr;
    if (deviceGuid || outer) return DSERR_INVALIDPARAM;
    // The fault is tested first, so a test that asks for no device does not open the real one.
    if (DirectSoundFaultsForTests().noDevice || !Audio::Available()) return DSERR_NODRIVER;
    *device = new IDirectSound8;
    return DS_OK;
}

HRESULT IDirectSound8::SetCooperativeLevel(HWND, DWORD) {
    return DS_OK;
}

ULONG IDirectSound8::Release() {
    delete this;
    return 0;
}

HRESULT IDirectSound8::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer,
                                         void* outer) {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (!desc || !desc->lpwfxFormat || outer) return DSERR_INVALIDPARAM;
    if (DirectSoundFaultsForTests().failCreateBuffer) return DSERR_OUTOFMEMORY;
    if (!PlayableFormat(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
        return DSERR_INVALIDPARAM;
    // Running out of memory for the bytes becomes a result code here, and the caller's pointer
    // stays null.
    try {
        auto data = std::make_shared<IDirectSoundBuffer::Data>();
        data->format = *desc->lpwfxFormat;
        data->format.cbSize = 0;
        data->bytes.assign(desc->dwBufferBytes, 0);
        *buffer = new IDirectSoundBuffer(std::move(data));
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}

HRESULT IDirectSound8::DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                            IDirectSoundBuffer** duplicate) {
    // The copy starts at centre pan and full volume whatever the original has, and shared
    // ownership keeps the data alive when the original is released first.
    if (!original || !duplicate) return DSERR_INVALIDPARAM;
    *duplicate = new IDirectSoundBuffer(original->data_);
    return DS_OK;
}

IDirectSoundBuffer::IDirectSoundBuffer(std::shared_ptr<Data> data) : data_(std::move(data)) {
    ApplyGains();
}

ULONG IDirectSoundBuffer::Release() {
    delete this;
    return 0;
}

HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** audio1, DWORD* bytes1,
                                 void** audio2, DWORD* bytes2, DWORD flags) {
    if (!audio1 || !bytes1) return DSERR_INVALIDPARAM;
    // One lock at a time per buffer: a second Lock before Unlock is refused.
    if (DirectSoundFaultsForTests().failLock || locked_) return DSERR_INVALIDCALL;
    const size_t size = data_->bytes.size();
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = DWORD(size);
    }
    // Comparing with the space left avoids the sum offset + bytes, which could wrap around. With
    // 100 bytes, offset 90 and 20 bytes are refused because only 10 remain.
    if (offset > size || bytes > size - offset) return DSERR_INVALIDPARAM;
    *audio1 = data_->bytes.data() + offset;
    *bytes1 = bytes;
    if (audio2) *audio2 = nullptr;
    if (bytes2) *bytes2 = 0;
    locked_ = true;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void*, DWORD, void*, DWORD) {
    if (!locked_) return DSERR_INVALIDCALL;
    locked_ = false;
    const WAVEFORMATEX& f = data_->format;
    // The whole buffer is converted, whatever range was locked, so the arguments of Unlock are not
    // needed.
    auto samples = Audio::ConvertPcm(data_->bytes.data(), data_->bytes.size(), f.nChannels,
                                     f.wBitsPerSample, int(f.nSamplesPerSec));
    // A new block replaces the old one instead of changing it, so a voice still playing keeps its
    // own block intact. A layout that cannot be converted leaves no samples, and the next start is
    // silent.
    data_->samples = samples ? std::make_shared<const Audio::SampleBlock>(std::move(*samples))
                             : Audio::SharedSamples();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD) {
    if (lost_) return DSERR_BUFFERLOST;
    if (HRESULT forced = DirectSoundFaultsForTests().playResult; forced != DS_OK) return forced;
    if (voice_.IsPlaying()) return DS_OK;  // a playing buffer goes on where it is
    // Fetched at every start, since an Unlock through this buffer or a duplicate may have replaced
    // the block.
    voice_.SetSamples(data_->samples);
    voice_.Start();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
    voice_.Stop();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(DWORD* status) {
    if (!status) return DSERR_INVALIDPARAM;
    *status = (voice_.IsPlaying() ? DSBSTATUS_PLAYING : 0) | (lost_ ? DSBSTATUS_BUFFERLOST : 0);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(LONG pan) {
    // A refused value leaves both the stored pan and the gains as they were.
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    pan_ = pan;
    ApplyGains();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetPan(LONG* pan) {
    if (!pan) return DSERR_INVALIDPARAM;
    *pan = pan_;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG volume) {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    volume_ = volume;
    ApplyGains();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(LONG* volume) {
    if (!volume) return DSERR_INVALIDPARAM;
    *volume = volume_;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Restore() {
    if (DirectSoundFaultsForTests().failRestore) return DSERR_BUFFERLOST;
    lost_ = false;
    return DS_OK;
}

// A positive pan attenuates the left channel, a negative one the right;
// the centre leaves both at full level.
void IDirectSoundBuffer::ApplyGains() {
    // Volume scales both sides and pan lowers only one. Volume -1000 with pan 500 gives 0.316 on
    // the right and 0.316 * 0.562, about 0.178, on the left.
    const float volume = Attenuation(volume_);
    voice_.SetGains(volume * Attenuation(pan_ > 0 ? -pan_ : 0),
                    volume * Attenuation(pan_ < 0 ? pan_ : 0));
}
