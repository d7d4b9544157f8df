#pragma once
// The groups of generated textures; each writes its files into the pack.

#include "tools/content/pack_writer.h"

namespace content {

void WriteTerrainTextures(PackWriter& pack);
void WriteInterfaceTextures(PackWriter& pack);
void WriteStampTextures(PackWriter& pack);
void WriteTreeTextures(PackWriter& pack);
void WriteNewsTextures(PackWriter& pack);
void WriteParticleTextures(PackWriter& pack);
void WriteUnitTextures(PackWriter& pack);

}  // namespace content
