#pragma once
// The sound loader's walk over a RIFF wave file: the "riff" tag, then the
// chunks from byte 12 on until "fmt " and then "data" (tags compared without
// regard to case, no pad byte after odd-sized chunks, longer fmt chunks
// accepted). Every size is unsigned and checked against the file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/audio/dsound.h"

namespace I3D {

struct WavChunks {
    WAVEFORMATEX format;  // cbSize 0
    size_t dataOffset = 0;
    // The declared data size, cut to the bytes the file really holds.
    uint32_t dataSize = 0;
};

// file: the whole file, or nothing when it could not be opened. Throws the
// loader's text exceptions, naming the file with name:
// "DSSound::Create: can't find riff block in %s" and
// "DSSound::Create: unexpected end of file in %s".
WavChunks ReadWavChunks(const std::optional<std::string>& file, const std::string& name);

}  // namespace I3D
