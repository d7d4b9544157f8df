#pragma once
// A Windows bitmap file as the texture loader reads it: the header fields it
// uses, checked so that no value from the file can make a read leave the
// file or an allocation explode, and the pixel rows (bottom-up, each padded
// to four bytes).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace I3D {

// Sides beyond this come from broken files, not from textures.
constexpr int32_t kMaxBitmapSide = 8192;

enum class BitmapStatus { Ok, CannotOpen, Malformed };

class Bitmap {
  public:
    // Reads a bitmap through the data-file layer: the header first, then only
    // the bytes the pixel rows need.
    static BitmapStatus Read(std::string_view path, Bitmap& out);
    // The same from a whole file in memory.
    static BitmapStatus Parse(std::string_view file, Bitmap& out);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The 16-bit bit count together with the low half of the compression
    // field: only uncompressed files give 8 or 24.
    uint32_t Depth() const { return depth_; }
    // Only depths 8 and 24 carry rows the loader can read; the rows of such
    // a file are known to lie inside it.
    bool HasPixelRows() const { return depth_ == 8 || depth_ == 24; }

    // Pixel (x, y), row 0 at the top of the picture: the byte of an 8-bit
    // file, or the first of the B, G, R bytes of a 24-bit one.
    const uint8_t* Pixel(int32_t x, int32_t y) const {
        size_t fileRow = size_t(height_ - 1 - y);
        return reinterpret_cast<const uint8_t*>(bytes_.data()) + pixelOffset_ +
               fileRow * rowBytes_ + size_t(x) * (depth_ / 8);
    }
    // The palette entry as 0x00RRGGBB; false when the index lies outside
    // the palette the file holds.
    bool PaletteColor(uint8_t index, uint32_t& rgb) const {
        if (index >= palette_.size()) return false;
        rgb = palette_[index];
        return true;
    }

  private:
    // Checks the fields of the first 54 bytes; sets everything but the rows.
    static BitmapStatus ParseHeader(std::string_view file, Bitmap& out);
    // Bytes from the start of the file through the last pixel row.
    size_t RequiredSize() const;
    void ReadPalette(std::string_view file);

    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t depth_ = 0;
    uint32_t pixelOffset_ = 0;
    uint32_t infoSize_ = 0;
    uint32_t coloursUsed_ = 0;
    size_t rowBytes_ = 0;
    std::string bytes_;
    std::vector<uint32_t> palette_;
};

}  // namespace I3D
