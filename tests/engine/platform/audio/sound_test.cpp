/*
 * Loads WAV files from a scratch folder through I3D::SoundCollection and DSSound, plays them, and
 * reads status, pan and volume back from the DirectSound buffers. Get loads a file into the
 * requested number of copies; Play starts an idle copy and moves GetNext, the index where the next
 * search begins. Formats that cannot be played give a silent sound, while broken files throw.
 * Faults are set through one shared switch block, which must be cleared before a device is created
 * and again after use.
 */
#include "engine/platform/audio/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "engine/core/exceptions.h"
#include "engine/platform/support/wav_fixture.h"

namespace {

using test::PcmFormat;
using test::WavBuilder;

class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::UseSilentAudioDriver();
        // Cleared before Create: a leftover noDevice would leave the collection without a device
        // and skip the test.
        DirectSoundFaultsForTests() = {};
        sounds_.Create(nullptr);
        if (!sounds_.GetDevice()) GTEST_SKIP() << "no audio driver at all";
    }
    void TearDown() override { DirectSoundFaultsForTests() = {}; }

    // A 16-bit mono sound of the given length.
    std::string WriteSound(const std::string& name, double seconds) {
        PcmFormat f;
        // The fraction is dropped: at a rate of 22050, 0.05 seconds gives 1102 frames.
        const int frames = int(seconds * f.rate);
        return folder_.Write(
            name, WavBuilder().Fmt(f).Data(test::Sine16(frames, 1, f.rate, 440, 8000)).Bytes());
    }
    static bool Playing(const I3D::DSSound* sound, int i) {
        // Starts at zero, so a status that is never filled in reads as not playing.
        DWORD status = 0;
        sound->GetBuffer(i)->GetStatus(&status);
        return status & DSBSTATUS_PLAYING;
    }
    static LONG PanOf(const I3D::DSSound* sound, int i) {
        LONG pan = 0;
        sound->GetBuffer(i)->GetPan(&pan);
        return pan;
    }

    // Declared before sounds_ and so destroyed after it: the folder outlives the sounds loaded
    // from it.
    test::ScratchFolder folder_;
    I3D::SoundCollection sounds_;
};

// Gives the text of a TextException, or a fixed marker when nothing was thrown, so one comparison
// covers both outcomes.
std::string TextOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const IEX::TextException& e) {
        return e.str();
    }
    return "(no exception)";
}

}  // namespace

TEST_F(SoundTest, LoadsEveryPlainLayoutIntoItsCopies) {
    struct Layout {
        uint16_t channels, bits;
        uint32_t rate;
        std::string pcm;
    };
    // Sizes that do not divide into whole frames must still load: the last row is 300 frames of 4
    // bytes plus one, 1201 bytes in all.
    const Layout layouts[] = {
        {1, 8, 11025, std::string(101, '\x90')},  // odd size
        {2, 8, 22050, std::string(400, '\x70')},
        {1, 16, 44100, test::Sine16(300, 1, 44100, 440, 3000)},
        {2, 16, 48000, test::Sine16(300, 2, 48000, 440, 3000) + "x"},  // a stray byte
    };
    int n = 0;
    for (const Layout& l : layouts) {
        PcmFormat f;
        f.channels = l.channels;
        f.bits = l.bits;
        f.rate = l.rate;
        const std::string path =
            folder_.Write("s" + std::to_string(n++) + ".wav",
                          WavBuilder().Chunk("LIST", "odd").Fmt(f).Data(l.pcm).Bytes());
        I3D::DSSound* sound = sounds_.Get(path.c_str(), 5);
        EXPECT_TRUE(sound->IsLoaded()) << path;
        EXPECT_EQ(sound->GetCount(), 5);
        for (int i = 0; i < 5; ++i) EXPECT_NE(sound->GetBuffer(i), nullptr);
        EXPECT_NO_THROW(sound->Play(0.0f));
    }
}

// A readable file in an unsupported format is not an error: Get still returns a sound, IsLoaded is
// false and Play does nothing audible or fatal.
TEST_F(SoundTest, UnplayableFormatsAreSilentWithoutError) {
    struct Bad {
        const char* what;
        PcmFormat format;
    };
    // The format fields are tag, channels, rate, bits and block align. The last row claims 3 bytes
    // per frame where two 16-bit channels need 4.
    const Bad bad[] = {
        {"float samples", {3, 1, 22050, 32, 0}},
        {"three channels", {1, 3, 22050, 16, 0}},
        {"24-bit", {1, 1, 22050, 24, 0}},
        {"no channels", {1, 0, 22050, 16, 0}},
        {"rate 0", {1, 1, 0, 16, 0}},
        {"block align off", {1, 2, 22050, 16, 3}},
    };
    int n = 0;
    for (const Bad& b : bad) {
        const std::string path = folder_.Write("bad" + std::to_string(n++) + ".wav",
                                               WavBuilder().Fmt(b.format).Data("abcdefgh").Bytes());
        I3D::DSSound* sound = nullptr;
        EXPECT_NO_THROW(sound = sounds_.Get(path.c_str(), 5)) << b.what;
        ASSERT_NE(sound, nullptr);
        EXPECT_FALSE(sound->IsLoaded()) << b.what;
        EXPECT_NO_THROW(sound->Play(0.0f));
    }
    // Fewer than 4 data bytes is smaller than any buffer.
    const std::string tiny = folder_.Write("tiny.wav", WavBuilder().Fmt({}).Data("ab").Bytes());
    EXPECT_FALSE(sounds_.Get(tiny.c_str(), 5)->IsLoaded());
}

// Unlike an unsupported format, a file that cannot be read to its data throws, and the collection
// must not keep an entry for it.
TEST_F(SoundTest, BrokenFilesThrowAndAddNothing) {
    const std::string missing = (folder_.Path() / "missing.wav").string();
    EXPECT_EQ(TextOf([&] { sounds_.Get(missing.c_str(), 5); }),
              "DSSound::Create: can't find riff block in " + missing);
    // The file ends right after its fmt chunk, so the search for data runs off the end.
    const std::string cut = folder_.Write("cut.wav", WavBuilder().Fmt({}).Bytes());
    EXPECT_EQ(TextOf([&] { sounds_.Get(cut.c_str(), 5); }),
              "DSSound::Create: unexpected end of file in " + cut);
    EXPECT_EQ(sounds_.GetSoundCount(), 0);
}

// Sounds are found by the name exactly as given, while files are opened without regard to case.
// Three requests therefore make two entries, both loaded from Boom.wav.
TEST_F(SoundTest, SameNameIsOneSoundAndLetterCaseCounts) {
    const std::string path = WriteSound("Boom.wav", 0.05);
    const std::string other = (folder_.Path() / "BOOM.WAV").string();
    I3D::DSSound* a = sounds_.Get(path.c_str(), 5);
    EXPECT_EQ(sounds_.Get(path.c_str(), 5), a);
    I3D::DSSound* b = sounds_.Get(other.c_str(), 5);  // the same file, found without case
    EXPECT_NE(b, a);
    EXPECT_TRUE(b->IsLoaded());
    EXPECT_EQ(sounds_.GetSoundCount(), 2);
    sounds_.Clear();
    EXPECT_EQ(sounds_.GetSoundCount(), 0);
}

TEST_F(SoundTest, SixthRequestIsDroppedWhileFiveSound) {
    I3D::DSSound* sound = sounds_.Get(WriteSound("long.wav", 3.0).c_str(), 5);
    for (int i = 0; i < 5; ++i) sound->Play(0.0f);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Playing(sound, i)) << i;
    // The index is left at 5, one past the last copy, and is not wrapped until a later search.
    // Code that reads GetNext must not use it as a buffer index unchecked.
    EXPECT_EQ(sound->GetNext(), 5);
    // Were a busy copy taken over, its pan would read 900 instead of 0.
    sound->Play(0.9f);
    EXPECT_EQ(sound->GetNext(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(PanOf(sound, i), 0) << "the sixth touched copy " << i;
}

TEST_F(SoundTest, CopiesAreReusedRoundRobin) {
    I3D::DSSound* sound = sounds_.Get(WriteSound("long.wav", 3.0).c_str(), 5);
    for (int i = 0; i < 3; ++i) sound->Play(0.0f);
    EXPECT_EQ(sound->GetNext(), 3);  // buffer 2 started: the search begins at 3
    // Copy 0 is now idle but lies behind the search position, so the next Play still takes copy 3.
    sound->GetBuffer(0)->Stop();
    sound->Play(0.0f);
    EXPECT_TRUE(Playing(sound, 3));
    EXPECT_EQ(sound->GetNext(), 4);
    sound->Play(0.0f);  // buffer 4
    sound->Play(0.0f);  // wraps round to the idle buffer 0
    EXPECT_TRUE(Playing(sound, 0));
    EXPECT_EQ(sound->GetNext(), 1);
}

TEST_F(SoundTest, PanAndVolumeOfEachPlay) {
    I3D::DSSound* sound = sounds_.Get(WriteSound("long.wav", 3.0).c_str(), 5);
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float pan;
        LONG expected;
    } plays[] = {{0.5f, 500}, {-0.25f, -250}, {1e30f, 10000}, {-inf, -10000}, {9.9999f, 9999}};
    // The sound lasts three seconds, so earlier copies are still busy and play i lands on copy i.
    // Pan is the position times 1000, clamped to 10000 either way and truncated: 9.9999 gives
    // 9999. The volume of -1000 is in hundredths of a decibel, or -10 dB.
    for (int i = 0; i < 5; ++i) {
        sound->Play(plays[i].pan);
        EXPECT_EQ(PanOf(sound, i), plays[i].expected) << plays[i].pan;
        LONG volume = 0;
        sound->GetBuffer(i)->GetVolume(&volume);
        EXPECT_EQ(volume, -1000);
    }
    // Frees the one copy that the next Play can use. It still holds the pan of 500 from the first
    // play, which shows whether NaN changed it.
    sound->GetBuffer(0)->Stop();
    sound->Play(std::nanf(""));
    EXPECT_EQ(PanOf(sound, 0), 500);  // not a position: the pan stays
}

// The buffer rejects values out of range instead of clamping them as DSSound::Play does, and the
// last accepted pan of 700 stays. Volume 0 is the loudest setting, so 1 is refused.
TEST_F(SoundTest, DeviceRefusesPansOutsideItsRange) {
    I3D::DSSound* sound = sounds_.Get(WriteSound("s.wav", 0.05).c_str(), 1);
    IDirectSoundBuffer* b = sound->GetBuffer(0);
    EXPECT_EQ(b->SetPan(700), DS_OK);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    LONG pan = 0;
    b->GetPan(&pan);
    EXPECT_EQ(pan, 700);
}

// Three of the results become exceptions naming the code; running out of memory is passed over and
// the sound is just not heard.
TEST_F(SoundTest, PlayResultsGiveTheirTexts) {
    I3D::DSSound* sound = sounds_.Get(WriteSound("s.wav", 0.05).c_str(), 5);
    const struct {
        HRESULT result;
        const char* text;
    } results[] = {{DSERR_INVALIDCALL, "DSSound::Play: DSERR_INVALIDCALL"},
                   {DSERR_INVALIDPARAM, "DSSound::Play: DSERR_INVALIDPARAM"},
                   {DSERR_PRIOLEVELNEEDED, "DSSound::Play: DSERR_PRIOLEVELNEEDED"},
                   {DSERR_OUTOFMEMORY, "(no exception)"}};
    for (const auto& r : results) {
        DirectSoundFaultsForTests().playResult = r.result;
        EXPECT_EQ(TextOf([&] { sound->Play(0.0f); }), r.text);
    }
}

TEST_F(SoundTest, LostBufferIsRestoredOnceOrStaysSilent) {
    I3D::DSSound* sound = sounds_.Get(WriteSound("long.wav", 3.0).c_str(), 2);
    sound->GetBuffer(0)->MarkLostForTests();
    EXPECT_NO_THROW(sound->Play(0.0f));
    EXPECT_TRUE(Playing(sound, 0));
    EXPECT_EQ(sound->GetNext(), 1);

    // Copy 0 is still playing, so the next Play must try the lost copy 1. When restoring fails
    // there is no exception, and the index stays at 1 because nothing started.
    DirectSoundFaultsForTests().failRestore = true;
    sound->GetBuffer(1)->MarkLostForTests();
    EXPECT_NO_THROW(sound->Play(0.0f));
    EXPECT_FALSE(Playing(sound, 1));
    EXPECT_EQ(sound->GetNext(), 1);
}

TEST_F(SoundTest, DeviceFailuresWhileLoading) {
    const std::string path = WriteSound("s.wav", 0.05);
    DirectSoundFaultsForTests().failCreateBuffer = true;
    // Created directly, not through the collection, so that the state of the object can be checked
    // even after Create has thrown.
    I3D::DSSound silent;
    EXPECT_NO_THROW(silent.Create(sounds_.GetDevice(), path.c_str(), 5));
    EXPECT_FALSE(silent.IsLoaded());

    DirectSoundFaultsForTests() = {};
    DirectSoundFaultsForTests().failLock = true;
    I3D::DSSound locked;
    EXPECT_EQ(TextOf([&] { locked.Create(sounds_.GetDevice(), path.c_str(), 5); }),
              "DSSound::Create Locking of sound buffer failed");
    EXPECT_FALSE(locked.IsLoaded());

    DirectSoundFaultsForTests() = {};
    I3D::DSSound none;
    // A count of zero copies is accepted, but leaves nothing to play.
    none.Create(sounds_.GetDevice(), path.c_str(), 0);
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_NO_THROW(none.Play(0.0f));
}

TEST_F(SoundTest, ABufferStopsPlayingAtItsEnd) {
    I3D::DSSound* sound = sounds_.Get(WriteSound("short.wav", 0.02).c_str(), 1);
    sound->Play(0.0f);
    EXPECT_TRUE(Playing(sound, 0));
    // The deadline turns a buffer that never stops into a failed check instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Playing(sound, 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(Playing(sound, 0));
    sound->Play(0.0f);  // and can sound again
    EXPECT_TRUE(Playing(sound, 0));
}

TEST(SoundWithoutDevice, EverySoundIsSilentAndFoundAgain) {
    DirectSoundFaultsForTests().noDevice = true;
    I3D::SoundCollection sounds;
    sounds.Create(nullptr);
    // The fault matters only during Create. It is cleared at once because this test has no fixture
    // to do it.
    DirectSoundFaultsForTests() = {};
    EXPECT_EQ(sounds.GetDevice(), nullptr);
    // With a device this missing file would throw. Without one it becomes a silent entry, and
    // asking again returns the same object.
    I3D::DSSound* sound = sounds.Get("Sounds\\NoSuchFile.wav", 5);
    EXPECT_FALSE(sound->IsLoaded());
    EXPECT_NO_THROW(sound->Play(0.3f));
    EXPECT_EQ(sounds.Get("Sounds\\NoSuchFile.wav", 5), sound);
    EXPECT_EQ(sounds.GetSoundCount(), 1);
}
