#pragma once
// WAV files written by the tests: a builder for well-formed and broken
// RIFF files, and a scratch folder to put them in.

#include <cstdint>
#include <filesystem>
#include <string>

namespace test {

struct PcmFormat {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    // 0: the value that matches channels and bits.
    uint16_t blockAlign = 0;
};

// Chunks are appended in the order called; Bytes() gives the file.
class WavBuilder {
  public:
    explicit WavBuilder(std::string riffTag = "RIFF", std::string formType = "WAVE");
    WavBuilder& Chunk(const std::string& tag, const std::string& body);
    // A "fmt " chunk; extra bytes after the 16 format bytes make it longer.
    WavBuilder& Fmt(const PcmFormat& format, const std::string& extra = "");
    // A "data" chunk whose size field says declaredSize (default: the body).
    WavBuilder& Data(const std::string& body, int64_t declaredSize = -1);
    WavBuilder& Raw(const std::string& bytes);
    std::string Bytes() const;

  private:
    std::string riffTag_, formType_, body_;
};

std::string Le16(uint16_t v);
std::string Le32(uint32_t v);
// n frames of a sine of frequency hz and the given peak, 16-bit.
std::string Sine16(int frames, int channels, int rate, double hz, double peak);

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Writes bytes to name inside the folder and returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const;

  private:
    std::filesystem::path path_;
};

// Makes the tests use SDL's silent audio driver unless the run chose one.
void UseSilentAudioDriver();

}  // namespace test
