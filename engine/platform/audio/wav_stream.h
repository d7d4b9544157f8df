#pragma once
// A wave file converted to the mixer's layout while it plays. Opening reads
// and checks the file and keeps its samples as stored; each Read converts
// only the frames asked for next. A long piece therefore starts at once and
// never holds its whole converted block, nor the converter's working
// buffers for all of it.
//
// The converter is fed in steps of a fixed number of source frames whatever
// each Read asks, so the frames of a piece never depend on how the mixer
// reads them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

struct SDL_RWops;

namespace Audio {

class WavStream {
  public:
    // Nothing when the file cannot be decoded (not a wave file, an encoding
    // the platform does not read, a layout the converter refuses).
    static std::unique_ptr<WavStream> Open(std::string_view bytes);
    // The same from an open file, read from its start and left open: the
    // samples are read straight into the stream's block, so a piece of
    // music never sits in memory twice while it opens.
    static std::unique_ptr<WavStream> Open(std::FILE* file);
    ~WavStream();
    WavStream(const WavStream&) = delete;
    WavStream& operator=(const WavStream&) = delete;

    // Converts up to frames stereo frames into out (2 * frames values);
    // fewer only at the end of the piece.
    size_t Read(int16_t* out, size_t frames);
    // Back to the first frame.
    void Rewind();
    // Whether the file holds at least one whole source frame.
    bool HasFrames() const;

  private:
    struct State;
    static std::unique_ptr<WavStream> Load(SDL_RWops* file);
    explicit WavStream(std::unique_ptr<State> state);
    bool Feed();
    size_t Available() const;

    std::unique_ptr<State> state_;
};

}  // namespace Audio
