// Arbitrary bytes as a music file: decoding must end with samples in the
// mixer's layout or with nothing, never read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/platform/audio/audio_mixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<Audio::Samples> samples = Audio::DecodeWavFile(bytes);
    // Interleaved stereo: an odd count would make the mixer read half a frame.
    if (samples && samples->size() % 2 != 0) std::abort();
    return 0;
}
