/*
 * Assembles WAV files as byte strings and puts them on disk for tests. The builder gathers chunks
 * in one body and adds the RIFF header only in Bytes, so the size there covers everything appended
 * so far. Nothing is validated, which is what lets a test make a malformed file.
 */
#include "engine/platform/support/wav_fixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

namespace test {

std::string Le16(uint16_t v) {
    return std::string{char(v & 0xFF), char(v >> 8)};
}

// Low half first, so 0x12345678 gives the bytes 78 56 34 12 on any host.
std::string Le32(uint32_t v) {
    return Le16(uint16_t(v & 0xFFFF)) + Le16(uint16_t(v >> 16));
}

WavBuilder::WavBuilder(std::string riffTag, std::string formType)
    : riffTag_(std::move(riffTag)), formType_(std::move(formType)) {}

WavBuilder& WavBuilder::Chunk(const std::string& tag, const std::string& body) {
    // No pad byte follows an odd-sized body; a test that wants one appends it with Raw.
    body_ += tag + Le32(uint32_t(body.size())) + body;
    return *this;
}

WavBuilder& WavBuilder::Fmt(const PcmFormat& f, const std::string& extra) {
    // Stereo at 16 bits gives 2 * 16 / 8 = 4, and at 22050 Hz a byte rate of 88200. An explicit
    // blockAlign changes the byte rate too.
    const uint16_t align = f.blockAlign ? f.blockAlign : uint16_t(f.channels * f.bits / 8);
    return Chunk("fmt ", Le16(f.tag) + Le16(f.channels) + Le32(f.rate) + Le32(f.rate * align) +
                             Le16(align) + Le16(f.bits) + extra);
}

WavBuilder& WavBuilder::Data(const std::string& body, int64_t declaredSize) {
    // Only a negative size means the real one; zero is written as given.
    body_ +=
        "data" + Le32(uint32_t(declaredSize < 0 ? body.size() : uint64_t(declaredSize))) + body;
    return *this;
}

WavBuilder& WavBuilder::Raw(const std::string& bytes) {
    body_ += bytes;
    return *this;
}

std::string WavBuilder::Bytes() const {
    // The size leaves out the tag and itself, so "WAVE" with no chunks gives 4.
    return riffTag_ + Le32(uint32_t(formType_.size() + body_.size())) + formType_ + body_;
}

std::string Sine16(int frames, int channels, int rate, double hz, double peak) {
    std::string out;
    for (int i = 0; i < frames; ++i) {
        // Every channel gets this same sample. Keep peak within 32767 so it fits 16 bits.
        const auto v = int16_t(std::lround(peak * std::sin(2.0 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) out += Le16(uint16_t(v));
    }
    return out;
}

ScratchFolder::ScratchFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("korvex-audio-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
}

void UseSilentAudioDriver() {
    // Call this before SDL opens its audio, which is when the variable is read.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

}  // namespace test
