// Plays sounds into SDL's file-writing audio driver and measures the mixed
// stream: the level of a sound at the fixed volume and the balance of a pan.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/platform/audio/audio_mixer.h"
#include "engine/platform/audio/sound.h"
#include "engine/platform/support/wav_fixture.h"

namespace {

struct Segment {
    double leftRms = 0, rightRms = 0;
    size_t frames = 0;
};

// Runs of sounding frames separated by at least a tenth of a second of
// silence, with the RMS of each channel.
std::vector<Segment> Segments(const std::vector<int16_t>& stereo, int rate) {
    std::vector<Segment> out;
    double sumL = 0, sumR = 0;
    size_t frames = 0, quiet = 0;
    auto close = [&] {
        if (frames > 0)
            out.push_back(
                {std::sqrt(sumL / double(frames)), std::sqrt(sumR / double(frames)), frames});
        sumL = sumR = 0;
        frames = 0;
    };
    for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
        const double l = stereo[i], r = stereo[i + 1];
        if (l == 0 && r == 0) {
            if (++quiet > size_t(rate / 10)) close();
            continue;
        }
        frames += (frames > 0 ? quiet : 0) + 1;  // short pauses belong to the sound
        quiet = 0;
        sumL += l * l;
        sumR += r * r;
    }
    close();
    return out;
}

void WaitUntilQuiet(const I3D::DSSound* sound) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    DWORD status = DSBSTATUS_PLAYING;
    while ((status & DSBSTATUS_PLAYING) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sound->GetBuffer(0)->GetStatus(&status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

double Db(double ratio) {
    return 20.0 * std::log10(ratio);
}

}  // namespace

TEST(SoundOutput, LevelAndPanInTheMixedStream) {
    test::ScratchFolder folder;
    const std::string capture = (folder.Path() / "mixed.raw").string();
    Audio::CloseOutputForTests();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);

    constexpr double kPeak = 16384.0;  // -6 dB of full scale
    test::PcmFormat f;
    f.rate = 44100;
    const std::string path = folder.Write(
        "tone.wav",
        test::WavBuilder().Fmt(f).Data(test::Sine16(22050, 1, 44100, 1000, kPeak)).Bytes());
    {
        I3D::SoundCollection sounds;
        sounds.Create(nullptr);
        ASSERT_NE(sounds.GetDevice(), nullptr) << "the disk audio driver did not open";
        I3D::DSSound* tone = sounds.Get(path.c_str(), 1);
        tone->Play(0.5f);  // pan 500: the left channel 5 dB down
        WaitUntilQuiet(tone);
        tone->Play(-1.0f);  // pan -1000: the right channel 10 dB down
        WaitUntilQuiet(tone);
    }
    Audio::CloseOutputForTests();
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::ifstream in(capture, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    const std::vector<Segment> segments = Segments(samples, Audio::OutputRate());
    ASSERT_EQ(segments.size(), 2u);

    const double sourceRms = kPeak / std::sqrt(2.0);
    for (const Segment& s : segments) EXPECT_NEAR(double(s.frames), 22050.0, 300.0);
    // Every sound plays at -10 dB; the louder side keeps that level.
    EXPECT_NEAR(Db(segments[0].rightRms / sourceRms), -10.0, 0.1);
    EXPECT_NEAR(Db(segments[0].leftRms / segments[0].rightRms), -5.0, 0.1);
    EXPECT_NEAR(Db(segments[1].leftRms / sourceRms), -10.0, 0.1);
    EXPECT_NEAR(Db(segments[1].rightRms / segments[1].leftRms), -10.0, 0.1);
    if (const char* keep = std::getenv("KORVEX_KEEP_AUDIO_CAPTURE"))
        std::filesystem::copy_file(capture, keep,
                                   std::filesystem::copy_options::overwrite_existing);
}
