#pragma once
// The unit and projectile atlases are grids of swatches; models pick a
// swatch per part and map each face into the swatch's inset interior.

namespace content {

enum Swatch {
    kHull = 0,
    kHullDark,
    kTrack,
    kMetal,
    kGlass,
    kRoof,
    kWall,
    kDeck,
    kAccent,
    kPanel,
    kCanvas,
    kConcrete,
    kWarning,
    kWhite,
    kHullAlt,
    kDarkMetal,
};

struct UVRect {
    float u0, v0, u1, v1;
};

// grid x grid swatches; 1/16 of a swatch is left at each side so that
// filtering never reaches the neighbour.
inline UVRect SwatchRect(int swatch, int grid = 4) {
    const float step = 1.0f / float(grid), inset = step / 16.0f;
    const float u = float(swatch % grid) * step, v = float(swatch / grid) * step;
    return {u + inset, v + inset, u + step - inset, v + step - inset};
}

}  // namespace content
