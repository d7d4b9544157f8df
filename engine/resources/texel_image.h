#pragma once
// A picture of A8R8G8B8 words held on the CPU while a texture is decoded or
// its mip levels are built; row 0 is the top.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace I3D {

struct TexelImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> texels;

    TexelImage() = default;
    TexelImage(int32_t w, int32_t h) : width(w), height(h), texels(size_t(w) * size_t(h)) {}

    uint32_t& At(int32_t x, int32_t y) { return texels[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t At(int32_t x, int32_t y) const {
        return texels[size_t(y) * size_t(width) + size_t(x)];
    }
    bool Contains(int64_t x, int64_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
};

}  // namespace I3D
