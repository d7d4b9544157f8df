#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/content/audio.h"

namespace content {
namespace {

void Put(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string EncodeWav(const std::vector<float>& samples) {
    // An odd data size would need a pad byte that the reader does not expect
    // before further chunks; there are none, but keep the size even anyway.
    const uint32_t dataBytes = uint32_t(samples.size()) * 2;
    std::string out;
    out += "RIFF";
    Put(out, 4 + 8 + 16 + 8 + dataBytes, 4);
    out += "WAVE";
    out += "fmt ";
    Put(out, 16, 4);
    Put(out, 1, 2);  // PCM
    Put(out, 1, 2);  // mono
    Put(out, kSampleRate, 4);
    Put(out, kSampleRate * 2, 4);
    Put(out, 2, 2);
    Put(out, 16, 2);
    out += "data";
    Put(out, dataBytes, 4);
    for (float s : samples) {
        const float c = std::clamp(s, -1.0f, 1.0f);
        Put(out, uint32_t(uint16_t(int16_t(std::lround(c * 32000.0f)))), 2);
    }
    return out;
}

}  // namespace content
