#pragma once

#include "tools/content/pack_writer.h"

namespace content {

// Hull, turret and projectile models (.kxm) and the two airplanes (.x).
// Turret models are drawn in their hull's frame: each sits at the height of
// the hull roof it belongs to, its ring centred on x = z = 0.
void WriteUnitModels(PackWriter& pack);
// The globe, wire globe, emblem and tree models the programs name.
void WriteFixedModels(PackWriter& pack);

}  // namespace content
