#include "engine/platform/audio/wav_stream.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/platform/audio/audio_mixer.h"

namespace Audio {

namespace {

// Source frames handed to the converter at a time.
constexpr size_t kFeedFrames = 2048;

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

struct WavStream::State {
    SDL_AudioSpec layout{};
    SDL_AudioStream* converter = nullptr;
    Uint8* data = nullptr;  // the file's samples as stored, from the platform's loader
    size_t size = 0;        // whole source frames only
    size_t frameBytes = 0;
    size_t fed = 0;
    bool flushed = false;

    ~State() {
        if (converter) SDL_FreeAudioStream(converter);
        if (data) SDL_FreeWAV(data);
    }
    // A fresh converter: nothing of an earlier pass is left in it.
    bool Restart() {
        if (converter) SDL_FreeAudioStream(converter);
        converter = SDL_NewAudioStream(layout.format, layout.channels, layout.freq, AUDIO_S16SYS,
                                       kOutputChannels, OutputRate());
        fed = 0;
        flushed = false;
        return converter != nullptr;
    }
};

std::unique_ptr<WavStream> WavStream::Open(std::string_view original) {
    if (original.size() > size_t(INT32_MAX)) return nullptr;
    const std::string bytes = WithSizesCutToTheFile(original);
    SDL_RWops* file = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!file) return nullptr;
    auto state = std::make_unique<State>();
    SDL_AudioSpec& layout = state->layout;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(file, 1, &layout, &state->data, &length)) return nullptr;
    state->frameBytes = size_t(layout.channels) * (SDL_AUDIO_BITSIZE(layout.format) / 8);
    if (state->frameBytes == 0) return nullptr;
    state->size = length / state->frameBytes * state->frameBytes;  // no part frame
    if (!ConvertibleLayout(layout.channels, layout.freq, state->size / state->frameBytes))
        return nullptr;
    if (!state->Restart()) return nullptr;
    return std::unique_ptr<WavStream>(new WavStream(std::move(state)));
}

WavStream::WavStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

WavStream::~WavStream() = default;

// One more step of source frames, or the end of the piece; false when
// nothing is left to give.
bool WavStream::Feed() {
    State& s = *state_;
    if (!s.converter) return false;
    if (s.fed < s.size) {
        const size_t n = std::min(kFeedFrames * s.frameBytes, s.size - s.fed);
        if (SDL_AudioStreamPut(s.converter, s.data + s.fed, int(n)) != 0) {
            s.fed = s.size;  // a converter that fails ends the piece
            return Feed();
        }
        s.fed += n;
        return true;
    }
    if (s.flushed) return false;
    s.flushed = true;
    SDL_AudioStreamFlush(s.converter);
    return true;
}

size_t WavStream::Available() const {
    const int available = SDL_AudioStreamAvailable(state_->converter);
    return available > 0 ? size_t(available) : 0;
}

size_t WavStream::Read(int16_t* out, size_t frames) {
    if (!state_->converter) return 0;
    constexpr size_t kFrameBytes = kOutputChannels * sizeof(int16_t);
    const size_t wanted = frames * kFrameBytes;
    while (Available() < wanted && Feed()) {
    }
    const size_t ready = std::min(wanted, Available()) / kFrameBytes * kFrameBytes;
    if (ready == 0) return 0;
    const int got = SDL_AudioStreamGet(state_->converter, out, int(ready));
    return got > 0 ? size_t(got) / kFrameBytes : 0;
}

// A converter that cannot be made again leaves the piece silent.
void WavStream::Rewind() {
    state_->Restart();
}

bool WavStream::HasFrames() const {
    return state_->size > 0;
}

}  // namespace Audio
