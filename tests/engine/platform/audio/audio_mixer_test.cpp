#include "engine/platform/audio/audio_mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A steady tone level in, the same level out for the whole length the sound
// has at the output rate, down to its last frames: short sounds keep their
// ends at every rate and sample size.
TEST(AudioConversion, KeepsTheWholeSoundAtEveryRate) {
    for (int rate : {8000, 11025, 22050, 44100, 48000}) {
        for (int bits : {8, 16}) {
            for (size_t frames : {size_t(50), size_t(1000), size_t(30000)}) {
                SCOPED_TRACE(::testing::Message()
                             << rate << " Hz, " << bits << " bit, " << frames << " frames");
                std::vector<uint8_t> pcm;
                for (size_t i = 0; i < frames; ++i) {
                    if (bits == 8) {
                        pcm.push_back(0x80 + 64);
                    } else {
                        pcm.push_back(0x00);
                        pcm.push_back(0x40);  // 16384
                    }
                }
                auto samples = Audio::ConvertPcm(pcm.data(), pcm.size(), 1, bits, rate);
                ASSERT_TRUE(samples.has_value());
                const size_t expected = frames * size_t(Audio::OutputRate()) / size_t(rate);
                ASSERT_EQ(samples->channels, 1);
                ASSERT_EQ(samples->Frames(), expected);
                // Inside the sound, away from where it starts and stops.
                const size_t probe = expected * 3 / 4;
                EXPECT_NEAR(samples->samples[probe], 16384, 600);
            }
        }
    }
}

// A mono sound is held as one channel, which the mixer sends to both sides:
// its samples must be exactly both channels of the same sound given as
// stereo, so holding it in half the memory changes nothing that is heard.
TEST(AudioConversion, MonoIsOneChannelEqualToBothSidesOfStereo) {
    for (int rate : {11025, 22050, 44100}) {
        for (int bits : {8, 16}) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, " << bits << " bit");
            const size_t bytesPerSample = size_t(bits / 8);
            std::vector<uint8_t> mono, stereo;
            uint32_t noise = 12345;
            for (int i = 0; i < 5000; ++i) {
                noise = noise * 214013u + 2531011u;
                for (size_t b = 0; b < bytesPerSample; ++b)
                    mono.push_back(uint8_t(noise >> (8 * b + 8)));
                for (int side = 0; side < 2; ++side)
                    stereo.insert(stereo.end(), mono.end() - long(bytesPerSample), mono.end());
            }
            auto one = Audio::ConvertPcm(mono.data(), mono.size(), 1, bits, rate);
            auto two = Audio::ConvertPcm(stereo.data(), stereo.size(), 2, bits, rate);
            ASSERT_TRUE(one.has_value() && two.has_value());
            EXPECT_EQ(one->channels, 1);
            EXPECT_EQ(two->channels, 2);
            ASSERT_EQ(one->Frames(), two->Frames());
            EXPECT_EQ(one->samples.capacity(), one->samples.size());  // nothing held beyond it
            size_t differing = 0;
            for (size_t f = 0; f < one->Frames(); ++f)
                differing += one->samples[f] != two->samples[2 * f] ||
                             one->samples[f] != two->samples[2 * f + 1];
            EXPECT_EQ(differing, 0u);
        }
    }
}

}  // namespace
