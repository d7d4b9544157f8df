/*
 * Turns a device's back buffer into a PNG: the GL device fills a vector of ARGB words, which are
 * repacked as RGB bytes and handed to libpng.
 */
#include "engine/platform/d3d/frame_capture.h"

#include <png.h>

#include "engine/platform/d3d/gl_device.h"

namespace I3D {

bool WritePng(const std::string& path, const uint32_t* argb, UINT width, UINT height) {
    if (width == 0 || height == 0) return false;
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(height) * size_t(width) * 3);
    for (size_t i = 0; i < size_t(height) * width; ++i) {
        uint32_t p = argb[i];
        // Shifting keeps the order independent of endianness: 0xFF102030 gives 0x10, 0x20, 0x30.
        rgb.push_back(uint8_t(p >> 16));
        rgb.push_back(uint8_t(p >> 8));
        rgb.push_back(uint8_t(p));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 means tightly packed rows, as the loop left them.
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool ReadBackBuffer(IDirect3DDevice8* device, std::vector<uint32_t>* argb, UINT* width,
                    UINT* height) {
    return D3D::GlReadBackBuffer(device, argb, width, height);
}

bool SaveBackBufferPng(IDirect3DDevice8* device, const std::string& path) {
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    // An empty drawable reads back successfully with no pixels; WritePng then returns false.
    return ReadBackBuffer(device, &pixels, &w, &h) && WritePng(path, pixels.data(), w, h);
}

}  // namespace I3D
