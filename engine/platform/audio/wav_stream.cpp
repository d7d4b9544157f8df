#include "engine/platform/audio/wav_stream.h"

#include <SDL.h>

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/audio/audio_mixer.h"

namespace Audio {

namespace {

// Source frames handed to the converter at a time.
constexpr size_t kFeedFrames = 2048;

// A size field of a RIFF file and the value it is read as.
struct SizeCut {
    size_t at;
    uint32_t value;
};

// The sizes of a RIFF file cut to what the file holds: the decoder sizes
// its buffers from them, so a header that lies would make it ask for
// gigabytes. The chunk that runs past the end is cut there. read32(at)
// gives the little-endian word at a position of the file.
template <class Read32>
std::vector<SizeCut> SizesCutToTheFile(size_t fileSize, Read32 read32) {
    std::vector<SizeCut> cuts;
    if (fileSize < 12) return cuts;
    cuts.push_back({4, uint32_t(fileSize - 8)});
    size_t at = 12;
    while (at + 8 <= fileSize) {
        const uint64_t size = read32(at + 4);
        const uint64_t room = fileSize - (at + 8);
        if (size > room) {
            cuts.push_back({at + 4, uint32_t(room)});
            break;
        }
        at += 8 + size + (size & 1);
    }
    return cuts;
}

uint32_t Little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Writes the cut sizes over the bytes [from, from + count) of the file
// that were just read into bytes.
void ApplyCuts(const std::vector<SizeCut>& cuts, size_t from, uint8_t* bytes, size_t count) {
    for (const SizeCut& cut : cuts)
        for (size_t i = 0; i < 4; ++i)
            if (cut.at + i >= from && cut.at + i < from + count)
                bytes[cut.at + i - from] = uint8_t(cut.value >> (8 * i));
}

// A file read through the platform's loader with its sizes cut: the loader
// reads the samples straight into its own block, and the file's bytes are
// never held beside them.
struct CutFile {
    std::FILE* file = nullptr;
    size_t size = 0;
    std::vector<SizeCut> cuts;

    static CutFile& Of(SDL_RWops* rw) { return *static_cast<CutFile*>(rw->hidden.unknown.data1); }
    static Sint64 SDLCALL Size(SDL_RWops* rw) { return Sint64(Of(rw).size); }
    static Sint64 SDLCALL Seek(SDL_RWops* rw, Sint64 offset, int whence) {
        CutFile& f = Of(rw);
        const int from = whence == RW_SEEK_SET   ? SEEK_SET
                         : whence == RW_SEEK_CUR ? SEEK_CUR
                                                 : SEEK_END;
        if (fseeko(f.file, off_t(offset), from) != 0) return SDL_SetError("seek failed");
        return Sint64(ftello(f.file));
    }
    static size_t SDLCALL Read(SDL_RWops* rw, void* out, size_t size, size_t count) {
        CutFile& f = Of(rw);
        const off_t from = ftello(f.file);
        if (from < 0 || size == 0) return 0;
        const size_t got = std::fread(out, size, count, f.file);
        ApplyCuts(f.cuts, size_t(from), static_cast<uint8_t*>(out), got * size);
        return got;
    }
    static size_t SDLCALL Write(SDL_RWops*, const void*, size_t, size_t) { return 0; }
    static int SDLCALL Close(SDL_RWops* rw) {
        SDL_FreeRW(rw);
        return 0;
    }
};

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

// Decodes the file the reader gives (closed by the loader) into a stream.
std::unique_ptr<WavStream> WavStream::Load(SDL_RWops* file) {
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

std::unique_ptr<WavStream> WavStream::Open(std::string_view original) {
    if (original.size() > size_t(INT32_MAX)) return nullptr;
    std::string bytes(original);
    uint8_t* data = reinterpret_cast<uint8_t*>(bytes.data());
    const std::vector<SizeCut> cuts =
        SizesCutToTheFile(bytes.size(), [&](size_t at) { return Little32(data + at); });
    ApplyCuts(cuts, 0, data, bytes.size());
    return Load(SDL_RWFromConstMem(bytes.data(), int(bytes.size())));
}

std::unique_ptr<WavStream> WavStream::Open(std::FILE* file) {
    if (!file || fseeko(file, 0, SEEK_END) != 0) return nullptr;
    const off_t size = ftello(file);
    if (size < 0 || uint64_t(size) > uint64_t(INT32_MAX)) return nullptr;
    CutFile cut;
    cut.file = file;
    cut.size = size_t(size);
    bool readable = true;
    cut.cuts = SizesCutToTheFile(cut.size, [&](size_t at) {
        uint8_t word[4] = {};
        readable =
            readable && fseeko(file, off_t(at), SEEK_SET) == 0 && std::fread(word, 1, 4, file) == 4;
        return Little32(word);
    });
    if (!readable || fseeko(file, 0, SEEK_SET) != 0) return nullptr;
    SDL_RWops* reader = SDL_AllocRW();
    if (!reader) return nullptr;
    reader->type = SDL_RWOPS_UNKNOWN;
    reader->size = CutFile::Size;
    reader->seek = CutFile::Seek;
    reader->read = CutFile::Read;
    reader->write = CutFile::Write;
    reader->close = CutFile::Close;
    reader->hidden.unknown.data1 = &cut;
    return Load(reader);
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
