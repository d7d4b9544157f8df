// Arbitrary bytes as a sound file: the chunk walk must end with the sound or
// with the loader's text, and the samples it finds must convert, never
// crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/platform/audio/audio_mixer.h"
#include "engine/platform/audio/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    try {
        const I3D::WavChunks wav = I3D::ReadWavChunks(file, "Sounds\\fuzz.wav");
        if (wav.dataOffset + wav.dataSize > file.size()) __builtin_trap();
        const WAVEFORMATEX& f = wav.format;
        if (f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX)
            (void)Audio::ConvertPcm(data + wav.dataOffset, wav.dataSize, f.nChannels,
                                    f.wBitsPerSample, int(f.nSamplesPerSec));
    } catch (const IEX::TextException&) {
    }
    return 0;
}
