#pragma once

#include <string>

namespace I3D::testing {

template <class PixelFn>
std::string Bitmap24(int width, int height, PixelFn pixel) {
    int rowBytes = (width * 3 + 3) & ~3;
    std::string file(54 + size_t(rowBytes) * height, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < height; ++y) {
        size_t row = 54 + size_t(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            uint32_t rgb = pixel(x, y);
            file[row + 3 * x] = char(rgb & 0xFF);
            file[row + 3 * x + 1] = char((rgb >> 8) & 0xFF);
            file[row + 3 * x + 2] = char((rgb >> 16) & 0xFF);
        }
    }
    return file;
}

}  // namespace I3D::testing
