#include "engine/platform/audio/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace Audio {

namespace {

constexpr int kRequestedRate = 44100;
constexpr Uint16 kFramesPerCallback = 1024;

// Process-wide state; never destroyed, so that sounds and music released by
// static destructors at exit still find it.
struct Output {
    bool tried = false;
    SDL_AudioDeviceID device = 0;
    int rate = kRequestedRate;
    std::vector<Voice*> voices;
    std::vector<float> mix;  // audio thread only
};

Output& TheOutput() {
    static Output* output = new Output;
    return *output;
}

// Holds the audio thread off while the main thread changes voices.
class MixLock {
  public:
    MixLock() : device_(TheOutput().device) {
        if (device_) SDL_LockAudioDevice(device_);
    }
    ~MixLock() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    MixLock(const MixLock&) = delete;
    MixLock& operator=(const MixLock&) = delete;

  private:
    SDL_AudioDeviceID device_;
};

}  // namespace

// Runs on the audio thread with the device lock held.
class Mixer {
  public:
    static void Callback(void*, Uint8* stream, int length) {
        Output& out = TheOutput();
        const size_t samples = size_t(length) / sizeof(int16_t);
        out.mix.assign(samples, 0.0f);
        for (Voice* voice : out.voices) MixVoice(*voice, out.mix);
        auto* target = reinterpret_cast<int16_t*>(stream);
        for (size_t i = 0; i < samples; ++i)
            target[i] = int16_t(std::clamp(std::lround(out.mix[i]), -32768L, 32767L));
    }

  private:
    static void MixVoice(Voice& voice, std::vector<float>& mix) {
        if (!voice.playing_ || !voice.samples_) return;
        const Samples& data = *voice.samples_;
        const size_t frames = data.size() / kOutputChannels;
        const size_t wanted = mix.size() / kOutputChannels;
        size_t n = 0;
        for (; n < wanted && voice.position_ < frames; ++n, ++voice.position_) {
            mix[2 * n] += float(data[2 * voice.position_]) * voice.left_;
            mix[2 * n + 1] += float(data[2 * voice.position_ + 1]) * voice.right_;
        }
        if (voice.position_ >= frames) voice.playing_ = false;
    }
};

bool Available() {
    Output& out = TheOutput();
    if (out.tried) return out.device != 0;
    out.tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kRequestedRate;
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    want.samples = kFramesPerCallback;
    want.callback = &Mixer::Callback;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    out.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!out.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    out.rate = have.freq;
    SDL_PauseAudioDevice(out.device, 0);
    return true;
}

int OutputRate() {
    return TheOutput().rate;
}

namespace {

// The most a decoded sound may take in the mixer's layout: a file's rate
// decides how many samples its bytes become, and a tiny rate in a header
// would otherwise turn a small file into gigabytes.
constexpr uint64_t kMaxDecodedBytes = uint64_t(1) << 30;
// Rates outside what a sound buffer accepts are refused for music too: the
// converter's own tables overflow for a rate of a billion.
constexpr int kMinRate = 100;
constexpr int kMaxRate = 200000;

std::optional<Samples> Convert(SDL_AudioFormat format, int channels, int rate, const Uint8* data,
                               size_t size) {
    if (channels < 1 || channels > 8 || rate < kMinRate || rate > kMaxRate) return std::nullopt;
    const size_t frameBytes = size_t(channels) * (SDL_AUDIO_BITSIZE(format) / 8);
    size = size / frameBytes * frameBytes;  // a trailing part frame is not a sample
    if (size == 0) return Samples{};
    if (size > size_t(INT32_MAX)) return std::nullopt;
    const uint64_t frames = size / frameBytes;
    const uint64_t outFrames = frames * uint64_t(OutputRate()) / uint64_t(rate) + 1;
    if (outFrames * kOutputChannels * sizeof(int16_t) > kMaxDecodedBytes) return std::nullopt;
    SDL_AudioStream* stream = SDL_NewAudioStream(format, Uint8(channels), rate, AUDIO_S16SYS,
                                                 kOutputChannels, OutputRate());
    if (!stream) return std::nullopt;
    std::optional<Samples> result;
    if (SDL_AudioStreamPut(stream, data, int(size)) == 0 && SDL_AudioStreamFlush(stream) == 0) {
        Samples samples(size_t(SDL_AudioStreamAvailable(stream)) / sizeof(int16_t));
        const int got =
            SDL_AudioStreamGet(stream, samples.data(), int(samples.size() * sizeof(int16_t)));
        if (got >= 0) {
            samples.resize(size_t(got) / sizeof(int16_t) / kOutputChannels * kOutputChannels);
            result = std::move(samples);
        }
    }
    SDL_FreeAudioStream(stream);
    return result;
}

}  // namespace

std::optional<Samples> ConvertPcm(const uint8_t* data, size_t size, int channels, int bitsPerSample,
                                  int rate) {
    if (bitsPerSample != 8 && bitsPerSample != 16) return std::nullopt;
    return Convert(bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB, channels, rate, data, size);
}

namespace {

uint32_t Read32(const std::string& d, size_t at) {
    return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 |
           uint32_t(uint8_t(d[at + 2])) << 16 | uint32_t(uint8_t(d[at + 3])) << 24;
}
void Write32(std::string& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = char(v >> (8 * i));
}

// A copy of a RIFF file whose sizes claim no more than the file holds: the
// decoder sizes its buffers from them, so a header that lies would make it
// ask for gigabytes. The chunk that runs past the end is cut there.
std::string WithSizesCutToTheFile(std::string_view bytes) {
    std::string d(bytes);
    if (d.size() < 12) return d;
    Write32(d, 4, uint32_t(d.size() - 8));
    size_t at = 12;
    while (at + 8 <= d.size()) {
        const uint64_t size = Read32(d, at + 4);
        const uint64_t room = d.size() - (at + 8);
        if (size > room) {
            Write32(d, at + 4, uint32_t(room));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return d;
}

}  // namespace

std::optional<Samples> DecodeWavFile(std::string_view original) {
    if (original.size() > size_t(INT32_MAX)) return std::nullopt;
    const std::string bytes = WithSizesCutToTheFile(original);
    SDL_RWops* file = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!file) return std::nullopt;
    SDL_AudioSpec layout{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(file, 1, &layout, &data, &length)) return std::nullopt;
    std::optional<Samples> result =
        Convert(layout.format, layout.channels, layout.freq, data, length);
    SDL_FreeWAV(data);
    return result;
}

Voice::Voice() {
    MixLock lock;
    TheOutput().voices.push_back(this);
}

Voice::~Voice() {
    MixLock lock;
    auto& voices = TheOutput().voices;
    voices.erase(std::remove(voices.begin(), voices.end(), this), voices.end());
}

void Voice::SetSamples(SharedSamples samples) {
    MixLock lock;
    samples_ = std::move(samples);
    position_ = 0;
    playing_ = false;
}

void Voice::Start() {
    MixLock lock;
    position_ = 0;
    playing_ = samples_ && !samples_->empty() && TheOutput().device != 0;
}

void Voice::Stop() {
    MixLock lock;
    playing_ = false;
}

bool Voice::IsPlaying() const {
    MixLock lock;
    return playing_;
}

void Voice::SetGains(float left, float right) {
    MixLock lock;
    left_ = left;
    right_ = right;
}

int PlayingVoiceCount() {
    MixLock lock;
    int n = 0;
    for (const Voice* voice : TheOutput().voices) n += voice->playing_ ? 1 : 0;
    return n;
}

void CloseOutputForTests() {
    Output& out = TheOutput();
    if (out.device) {
        SDL_CloseAudioDevice(out.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    out.device = 0;
    out.tried = false;
    for (Voice* voice : out.voices) voice->Stop();
}

}  // namespace Audio
