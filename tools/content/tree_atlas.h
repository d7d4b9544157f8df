#pragma once
// Where the tree pictures lie in their atlases; shared by the textures and
// the tree models so that UVs and pixels agree.

namespace content {

struct AtlasRect {
    int x, y, w, h;  // texels, top-left origin
};

struct TreeAtlas {
    int side;
    AtlasRect crown, frond, denseCrown, bark, palmTrunk;
};

struct OliveAtlas {
    int side;
    AtlasRect crown, trunk;
};

inline const TreeAtlas& TreesAtlas() {
    static const TreeAtlas atlas{256,
                                 {0, 0, 128, 128},
                                 {128, 0, 128, 64},
                                 {128, 64, 128, 64},
                                 {0, 128, 32, 128},
                                 {32, 128, 32, 128}};
    return atlas;
}

inline const OliveAtlas& OliveTreeAtlas() {
    static const OliveAtlas atlas{128, {0, 0, 96, 128}, {96, 0, 32, 128}};
    return atlas;
}

}  // namespace content
