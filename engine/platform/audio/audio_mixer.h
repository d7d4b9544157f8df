#pragma once
// The one audio output of the process and our small mixer on it. Sound
// buffers and music streams are voices: each plays its own sample block
// once, from the start, at its own left and right gain. Everything is mixed
// into one 16-bit stereo stream on the audio thread.
//
// The device opens on first use, never from a static constructor, and stays
// open for the life of the process. When no audio device can be opened,
// Available() is false and every voice is silent.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Audio {

constexpr int kOutputChannels = 2;

// Interleaved stereo 16-bit frames at the output rate.
using Samples = std::vector<int16_t>;

// A sound at the output rate in one or two interleaved 16-bit channels. A
// mono sound stays one channel, which the mixer sends to both sides alike:
// the same stream a stereo copy would give, in half the memory.
struct SampleBlock {
    int channels = kOutputChannels;
    std::vector<int16_t> samples;
    size_t Frames() const { return samples.size() / size_t(channels); }
};
using SharedSamples = std::shared_ptr<const SampleBlock>;

// Opens the device on first call. False when the process has no audio.
bool Available();
// Frames per second of the mixed stream (the rate asked for when closed).
int OutputRate();

// Converts raw little-endian PCM (8-bit unsigned or 16-bit signed) to the
// output rate and sample format: one channel stays one, more become the two
// of the output. Nothing when the layout is unusable.
std::optional<SampleBlock> ConvertPcm(const uint8_t* data, size_t size, int channels,
                                      int bitsPerSample, int rate);
// Decodes a whole WAV file in any encoding the platform reads (PCM, float,
// ADPCM) to the output layout, as a WavStream plays it. Nothing when it
// cannot be decoded.
std::optional<Samples> DecodeWavFile(std::string_view bytes);
// Whether the converter takes channels at rate, and frames of it stay
// within the bounds of a decoded sound.
bool ConvertibleLayout(int channels, int rate, uint64_t frames);

class WavStream;

// One playing position over a shared sample block or a streamed piece.
// Every operation is safe to call while the audio thread mixes; a voice
// without samples is silent.
class Voice {
  public:
    Voice();
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    void SetSamples(SharedSamples samples);
    // Plays a piece converted while it plays, in place of a sample block.
    void SetStream(std::unique_ptr<WavStream> stream);
    // Starts from the first frame and plays once.
    void Start();
    void Stop();
    bool IsPlaying() const;
    // Linear gains, 1.0 = unchanged.
    void SetGains(float left, float right);

  private:
    friend class Mixer;
    friend int PlayingVoiceCount();
    SharedSamples samples_;
    std::unique_ptr<WavStream> stream_;
    size_t position_ = 0;  // in frames of samples_
    bool playing_ = false;
    float left_ = 1.0f, right_ = 1.0f;
};

// Number of voices playing now (for tests and the profiler).
int PlayingVoiceCount();

// Test support: closes the device so that the next use opens it again with
// the audio driver then configured (for example the disk writer), and
// flushes what a file-writing driver holds.
void CloseOutputForTests();

}  // namespace Audio
