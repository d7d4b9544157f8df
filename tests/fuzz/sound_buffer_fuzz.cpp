// Arbitrary bytes as a sound file given to the sound loader on a device:
// the chunk walk, the buffer's format checks and the copy into the buffer
// must end in a playable sound, a silent one or the loader's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/exceptions.h"
#include "engine/platform/audio/dsound.h"
#include "engine/platform/audio/sound.h"
#include "support/fuzz_files.h"

namespace {

IDirectSound8* Device() {
    static IDirectSound8* device = [] {
        IDirectSound8* made = nullptr;
        if (DirectSoundCreate8(nullptr, &made, nullptr) != DS_OK || !made) std::abort();
        return made;
    }();
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No sound card is needed: the mixer runs on SDL's silent driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Device();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KorvexFuzz::MemoryFile file(std::string_view(reinterpret_cast<const char*>(data), size));
    I3D::DSSound sound;
    try {
        sound.Create(Device(), file.Name(), 2);
        sound.Play(0.25f);
        sound.Play(-2.0f);
    } catch (const IEX::TextException&) {
    }
    return 0;
}
