#include "engine/platform/audio/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/platform/audio/wav_stream.h"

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
    std::vector<float> mix;         // audio thread only
    std::vector<int16_t> streamed;  // audio thread only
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
        if (voice.playing_ && voice.stream_) MixStream(voice, mix);
        if (!voice.playing_ || !voice.samples_) return;
        const SampleBlock& block = *voice.samples_;
        const int16_t* data = block.samples.data();
        const size_t channels = size_t(block.channels);
        const size_t frames = block.Frames();
        const size_t wanted = mix.size() / kOutputChannels;
        size_t n = 0;
        for (; n < wanted && voice.position_ < frames; ++n, ++voice.position_) {
            // The last channel is the right one: the left one again for mono.
            const int16_t* frame = data + channels * voice.position_;
            mix[2 * n] += float(frame[0]) * voice.left_;
            mix[2 * n + 1] += float(frame[channels - 1]) * voice.right_;
        }
        if (voice.position_ >= frames) voice.playing_ = false;
    }
    static void MixStream(Voice& voice, std::vector<float>& mix) {
        std::vector<int16_t>& data = TheOutput().streamed;
        data.resize(mix.size());
        const size_t wanted = mix.size() / kOutputChannels;
        const size_t got = voice.stream_->Read(data.data(), wanted);
        for (size_t n = 0; n < got; ++n) {
            mix[2 * n] += float(data[2 * n]) * voice.left_;
            mix[2 * n + 1] += float(data[2 * n + 1]) * voice.right_;
        }
        if (got < wanted) voice.playing_ = false;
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

}  // namespace

bool ConvertibleLayout(int channels, int rate, uint64_t frames) {
    if (channels < 1 || channels > 8 || rate < kMinRate || rate > kMaxRate) return false;
    const uint64_t outFrames = frames * uint64_t(OutputRate()) / uint64_t(rate) + 1;
    return outFrames * kOutputChannels * sizeof(int16_t) <= kMaxDecodedBytes;
}

namespace {

// More than the resampler keeps back at any supported rate ratio.
constexpr size_t kResamplerTailFrames = 4096;

std::optional<SampleBlock> Convert(SDL_AudioFormat format, int channels, int rate,
                                   const Uint8* data, size_t size) {
    if (channels < 1 || channels > 8) return std::nullopt;
    const size_t frameBytes = size_t(channels) * (SDL_AUDIO_BITSIZE(format) / 8);
    size = size / frameBytes * frameBytes;  // a trailing part frame is not a sample
    if (!ConvertibleLayout(channels, rate, size / frameBytes)) return std::nullopt;
    SampleBlock block;
    block.channels = channels == 1 ? 1 : kOutputChannels;
    if (size == 0) return block;
    if (size > size_t(INT32_MAX)) return std::nullopt;
    SDL_AudioStream* stream = SDL_NewAudioStream(format, Uint8(channels), rate, AUDIO_S16SYS,
                                                 Uint8(block.channels), OutputRate());
    if (!stream) return std::nullopt;
    // A resampling stream holds back the last source frames it has not yet
    // interpolated past, and its flush drops them (half of a short sound).
    // Silence after the sound carries them through; only the sound's own
    // length at the output rate is taken out, into a block of exactly that
    // size (the block stays for the program's life).
    const size_t frames = size / frameBytes;
    const size_t outFrames = size_t(uint64_t(frames) * uint64_t(OutputRate()) / uint64_t(rate));
    const std::vector<Uint8> silence(kResamplerTailFrames * frameBytes,
                                     format == AUDIO_U8 ? Uint8(0x80) : Uint8(0));
    std::optional<SampleBlock> result;
    if (SDL_AudioStreamPut(stream, data, int(size)) == 0 &&
        SDL_AudioStreamPut(stream, silence.data(), int(silence.size())) == 0 &&
        SDL_AudioStreamFlush(stream) == 0) {
        const size_t available = size_t(SDL_AudioStreamAvailable(stream)) / sizeof(int16_t);
        block.samples.resize(std::min(available, outFrames * size_t(block.channels)));
        const int got = block.samples.empty()
                            ? 0
                            : SDL_AudioStreamGet(stream, block.samples.data(),
                                                 int(block.samples.size() * sizeof(int16_t)));
        if (got >= 0) {
            const size_t gotFrames = size_t(got) / sizeof(int16_t) / size_t(block.channels);
            block.samples.resize(gotFrames * size_t(block.channels));
            result = std::move(block);
        }
    }
    SDL_FreeAudioStream(stream);
    return result;
}

}  // namespace

std::optional<SampleBlock> ConvertPcm(const uint8_t* data, size_t size, int channels,
                                      int bitsPerSample, int rate) {
    if (bitsPerSample != 8 && bitsPerSample != 16) return std::nullopt;
    return Convert(bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB, channels, rate, data, size);
}

std::optional<Samples> DecodeWavFile(std::string_view bytes) {
    std::unique_ptr<WavStream> stream = WavStream::Open(bytes);
    if (!stream) return std::nullopt;
    constexpr size_t kBlockFrames = 1 << 16;
    Samples samples;
    for (;;) {
        const size_t at = samples.size();
        samples.resize(at + kBlockFrames * kOutputChannels);
        const size_t got = stream->Read(samples.data() + at, kBlockFrames);
        samples.resize(at + got * kOutputChannels);
        if (got < kBlockFrames) return samples;
    }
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
    std::unique_ptr<WavStream> old;
    MixLock lock;
    samples_ = std::move(samples);
    old = std::move(stream_);
    position_ = 0;
    playing_ = false;
}

void Voice::SetStream(std::unique_ptr<WavStream> stream) {
    std::unique_ptr<WavStream> old;
    MixLock lock;
    old = std::move(stream_);
    stream_ = std::move(stream);
    samples_.reset();
    position_ = 0;
    playing_ = false;
}

void Voice::Start() {
    MixLock lock;
    position_ = 0;
    if (stream_) stream_->Rewind();
    const bool hasFrames = stream_ ? stream_->HasFrames() : samples_ && samples_->Frames() > 0;
    playing_ = hasFrames && TheOutput().device != 0;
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
