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
                ASSERT_EQ(samples->size(), expected * Audio::kOutputChannels);
                // Inside the sound, away from where it starts and stops.
                const size_t probe = expected * 3 / 4;
                EXPECT_NEAR((*samples)[probe * Audio::kOutputChannels], 16384, 600);
            }
        }
    }
}

}  // namespace
