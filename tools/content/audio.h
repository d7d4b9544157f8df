#pragma once
// Synthesised sound effects and music, written as mono 16-bit PCM WAV at
// 22050 Hz with exactly a "fmt " chunk of 16 bytes and a "data" chunk.

#include <string>
#include <vector>

#include "tools/content/pack_writer.h"

namespace content {

constexpr int kSampleRate = 22050;

std::string EncodeWav(const std::vector<float>& samples);  // samples in -1..1

void WriteSoundEffects(PackWriter& pack);
void WriteMusic(PackWriter& pack);

}  // namespace content
