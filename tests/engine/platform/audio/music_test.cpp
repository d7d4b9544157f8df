/*
 * Plays generated WAV files through I3D::DShow and checks how many mixer voices sound, which
 * exception texts come out, and how DecodeWavFile treats dishonest headers. The fixture selects
 * the silent driver before it asks whether audio is available, writes two pieces to a scratch
 * folder and notes the voice count at the start. The fault switches are shared by all DShow
 * objects, so the fixture resets them before and after its tests.
 */
#include "engine/platform/audio/music.h"

#include <gtest/gtest.h>

#include "engine/core/exceptions.h"
#include "engine/platform/audio/audio_mixer.h"
#include "engine/platform/support/wav_fixture.h"

namespace {

class MusicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::UseSilentAudioDriver();
        DirectShowFaultsForTests() = {};
        if (!Audio::Available()) GTEST_SKIP() << "no audio driver at all";
        test::PcmFormat f;
        f.channels = 2;
        // Three seconds of stereo, so that a piece does not reach its own end while a test counts
        // voices.
        f.rate = 44100;
        const std::string piece =
            test::WavBuilder().Fmt(f).Data(test::Sine16(44100 * 3, 2, 44100, 220, 4000)).Bytes();
        song1_ = folder_.Write("Song 1.wav", piece);
        song2_ = folder_.Write("Song 2.wav", piece);
        // Voices that already sound are not this test's, so Playing() reports only the difference
        // from here.
        base_ = Audio::PlayingVoiceCount();
    }
    void TearDown() override { DirectShowFaultsForTests() = {}; }
    int Playing() const { return Audio::PlayingVoiceCount() - base_; }

    test::ScratchFolder folder_;
    std::string song1_, song2_;
    int base_ = 0;
};

// A call that does not throw gives a text of its own, so a missing failure shows up as a mismatch
// in the comparison. Other exception types pass through and fail the test.
std::string TextOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const IEX::TextException& e) {
        return e.str();
    }
    return "(no exception)";
}

}  // namespace

TEST_F(MusicTest, TwoPiecesSoundTogetherUntilStop) {
    I3D::DShow music;
    music.Play(song1_.c_str());
    EXPECT_EQ(Playing(), 1);
    music.Play(song2_.c_str());  // the credits: a second piece without a stop
    EXPECT_EQ(Playing(), 2);
    music.Stop();
    EXPECT_EQ(Playing(), 0);
}

TEST_F(MusicTest, StopAndPlayReplacesThePieceAtOnce) {
    I3D::DShow music;
    music.Play(song1_.c_str());
    music.Stop();
    music.Play(song2_.c_str());
    EXPECT_EQ(Playing(), 1);
}

TEST_F(MusicTest, NamesAreDataPaths) {
    // Backslashes and another letter case find the file, as the data names it.
    const std::string name = folder_.Path().string() + "\\SONG 1.WAV";
    I3D::DShow music;
    EXPECT_NO_THROW(music.Play(name.c_str()));
    EXPECT_EQ(Playing(), 1);
}

// A missing file and one that is not a wave give the same text, ending in the name passed to Play.
// Neither leaves a voice behind.
TEST_F(MusicTest, UnreadableFilesAreFatal) {
    const std::string garbage = folder_.Write("garbage.wav", "this is not a wave file");
    const std::string missing = (folder_.Path() / "Brakmoor Theme.wav").string();
    I3D::DShow music;
    for (const std::string& file : {missing, garbage})
        EXPECT_EQ(TextOf([&] { music.Play(file.c_str()); }),
                  "DShow::Play: RenderFile failed: " + file);
    EXPECT_EQ(Playing(), 0);
}

TEST_F(MusicTest, GraphFailuresGiveTheirTexts) {
    const struct {
        bool DirectShowFaults::*fault;
        const char* text;
    } cases[] = {
        {&DirectShowFaults::failCoInitialize, "DShow::DShow: CoInitialize failed"},
        {&DirectShowFaults::failCreate, "DShow::DShow: CoCreateInstance failed"},
        {&DirectShowFaults::failQueryControl,
         "DShow::DShow: QueryInterface IID_IMediaControl failed"},
        {&DirectShowFaults::failQueryEvent,
         "DShow::DShow: QueryInterface IID_IMediaEventEx failed"},
    };
    for (const auto& c : cases) {
        // Resetting first keeps one fault active per row; otherwise an earlier step's failure
        // would hide the later ones.
        DirectShowFaultsForTests() = {};
        DirectShowFaultsForTests().*c.fault = true;
        EXPECT_EQ(TextOf([] { I3D::DShow music; }), c.text);
    }
    // Stop builds a fresh graph the same way.
    DirectShowFaultsForTests() = {};
    // Built while no fault is set, so only the rebuild inside Stop meets the failure.
    I3D::DShow music;
    DirectShowFaultsForTests().failCreate = true;
    EXPECT_EQ(TextOf([&] { music.Stop(); }), "DShow::DShow: CoCreateInstance failed");
}

// Headers that lie about sizes or rates decode within bounds: a data chunk
// claiming gigabytes is cut to the bytes the file holds, and a rate that
// would turn a small file into gigabytes of samples is refused.
TEST(MusicDecoding, LyingHeadersStayWithinTheFile) {
    test::UseSilentAudioDriver();
    test::PcmFormat f;
    f.channels = 1;
    f.rate = 22050;
    const std::string samples = test::Sine16(2000, 1, 22050, 220, 4000);
    std::optional<Audio::Samples> cut =
        Audio::DecodeWavFile(test::WavBuilder().Fmt(f).Data(samples, 0xF0000000u).Bytes());
    ASSERT_TRUE(cut.has_value());
    std::optional<Audio::Samples> whole =
        Audio::DecodeWavFile(test::WavBuilder().Fmt(f).Data(samples).Bytes());
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(cut->size(), whole->size());

    // The 65536 bytes are 32768 mono frames. At 1 Hz they would last 32768 seconds, over 1.4
    // billion frames at an output rate of 44100.
    for (uint32_t rate : {1u, 99u, 200001u, 1447305728u}) {
        f.rate = rate;
        const std::string odd = test::WavBuilder().Fmt(f).Data(std::string(1 << 16, '\0')).Bytes();
        EXPECT_FALSE(Audio::DecodeWavFile(odd).has_value()) << rate;
    }
}
