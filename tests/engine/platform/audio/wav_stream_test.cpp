#include "engine/platform/audio/wav_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/platform/audio/audio_mixer.h"
#include "engine/platform/audio/music.h"
#include "engine/platform/support/wav_fixture.h"

namespace {

std::string Piece(uint16_t channels, uint32_t rate, int frames) {
    test::PcmFormat f;
    f.channels = channels;
    f.rate = rate;
    return test::WavBuilder()
        .Fmt(f)
        .Data(test::Sine16(frames, channels, int(rate), 330, 9000))
        .Bytes();
}

Audio::Samples ReadAll(Audio::WavStream& stream, size_t step) {
    Audio::Samples out;
    for (;;) {
        const size_t at = out.size();
        out.resize(at + step * Audio::kOutputChannels);
        const size_t got = stream.Read(out.data() + at, step);
        out.resize(at + got * Audio::kOutputChannels);
        if (got < step) return out;
    }
}

}  // namespace

// The mixer reads a playing piece a callback at a time; the frames must not
// depend on how much each read takes, nor change when the piece starts again.
TEST(WavStream, FramesDoNotDependOnTheReadsAndRepeatAfterRewind) {
    test::UseSilentAudioDriver();
    for (const std::string& file :
         {Piece(1, 22050, 30011), Piece(2, 44100, 9000), Piece(1, 8000, 5)}) {
        const std::optional<Audio::Samples> whole = Audio::DecodeWavFile(file);
        ASSERT_TRUE(whole.has_value());
        ASSERT_FALSE(whole->empty());
        std::unique_ptr<Audio::WavStream> stream = Audio::WavStream::Open(file);
        ASSERT_TRUE(stream);
        for (size_t step : {size_t(1), size_t(333), size_t(1024), size_t(1) << 20}) {
            stream->Rewind();
            EXPECT_EQ(ReadAll(*stream, step), *whole) << step;
        }
        EXPECT_EQ(stream->Read(nullptr, 0), 0u);
    }
}

TEST(WavStream, UndecodableFilesDoNotOpen) {
    test::UseSilentAudioDriver();
    test::PcmFormat badRate;
    badRate.rate = 99;
    for (const std::string& file :
         {std::string("not a wave file"), std::string(),
          test::WavBuilder().Fmt(badRate).Data(std::string(64, 'x')).Bytes()})
        EXPECT_FALSE(Audio::WavStream::Open(file));
    test::PcmFormat f;
    std::unique_ptr<Audio::WavStream> empty =
        Audio::WavStream::Open(test::WavBuilder().Fmt(f).Data("").Bytes());
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->HasFrames());
}

// Music is read from its file straight into the stream: the frames are
// those of the same bytes opened in memory, sizes that claim more than the
// file holds are cut the same way, and what does not decode opens neither way.
TEST(WavStream, AFileOpensAsItsBytesDo) {
    test::UseSilentAudioDriver();
    test::ScratchFolder folder;
    test::PcmFormat f;
    test::PcmFormat badRate;
    badRate.rate = 99;
    const std::string samples = test::Sine16(3001, 1, 22050, 220, 4000);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"whole", Piece(2, 44100, 9000)},
        {"data claims gigabytes", test::WavBuilder().Fmt(f).Data(samples, 0xF0000000u).Bytes()},
        {"data claims a byte more", test::WavBuilder().Fmt(f).Data(samples, 6003).Bytes()},
        {"file cut inside the data", Piece(1, 22050, 3000).substr(0, 3000)},
        {"not a wave file", "not a wave file"},
        {"empty", ""},
        {"bad rate", test::WavBuilder().Fmt(badRate).Data(std::string(64, 'x')).Bytes()},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Audio::WavStream> fromBytes = Audio::WavStream::Open(c.bytes);
        std::FILE* file = std::fopen(folder.Write("piece.wav", c.bytes).c_str(), "rb");
        ASSERT_TRUE(file) << c.name;
        std::unique_ptr<Audio::WavStream> fromFile = Audio::WavStream::Open(file);
        std::fclose(file);
        ASSERT_EQ(bool(fromFile), bool(fromBytes)) << c.name;
        if (fromBytes) {
            EXPECT_EQ(ReadAll(*fromFile, 1024), ReadAll(*fromBytes, 1024)) << c.name;
        }
    }
}

// A played piece ends by itself when its last frame has been mixed.
TEST(WavStream, APlayedPieceEnds) {
    test::UseSilentAudioDriver();
    if (!Audio::Available()) GTEST_SKIP() << "no audio driver at all";
    test::ScratchFolder folder;
    const std::string file = folder.Write("short.wav", Piece(1, 22050, 2205));  // 0.1 s
    const int before = Audio::PlayingVoiceCount();
    I3D::DShow music;
    music.Play(file.c_str());
    EXPECT_EQ(Audio::PlayingVoiceCount(), before + 1);
    for (int i = 0; i < 300 && Audio::PlayingVoiceCount() > before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Audio::PlayingVoiceCount(), before);
}
