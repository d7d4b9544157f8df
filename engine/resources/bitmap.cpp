/*
 * Turns a bitmap file into checked header fields, a copy of its bytes through the last pixel row,
 * and a palette for 8-bit files. Reading by path measures the file, checks the first 54 bytes
 * alone, loads just what those fields call for, then hands the joined bytes to the same parser
 * that serves files already in memory. Sizes are compared with the real length before pixel data
 * is loaded or copied.
 */
#include "engine/resources/bitmap.h"

#include <cstdio>
#include <memory>

#include "engine/core/data_path.h"

namespace I3D {

namespace {

constexpr size_t kHeaderSize = 54;  // file header and the info header's fixed part
constexpr size_t kMaxPalette = 256;

// Little-endian at any alignment. There is no bounds check: the caller must know that offset + 4
// lies within bytes.
uint32_t ReadU32(std::string_view bytes, size_t offset) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool SideInRange(int32_t side) {
    return side > 0 && side <= kMaxBitmapSide;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The file's length, or -1 when it cannot be measured.
long FileLength(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long length = std::ftell(f);
    // Back to the start, since the caller's next read expects the header there.
    if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return length;
}

bool ReadExactly(std::FILE* f, std::string& into, size_t size) {
    into.resize(size);
    return size == 0 || std::fread(into.data(), 1, size, f) == size;
}

}  // namespace

BitmapStatus Bitmap::ParseHeader(std::string_view file, Bitmap& out) {
    if (file.size() < kHeaderSize || file[0] != 'B' || file[1] != 'M') {
        return BitmapStatus::Malformed;
    }
    out = Bitmap();
    out.pixelOffset_ = ReadU32(file, 10);
    out.infoSize_ = ReadU32(file, 14);
    out.width_ = int32_t(ReadU32(file, 18));
    // Top-down files (negative height) are refused with every other odd size.
    out.height_ = int32_t(ReadU32(file, 22));
    out.depth_ = ReadU32(file, 28);
    out.coloursUsed_ = ReadU32(file, 46);
    if (!SideInRange(out.width_) || !SideInRange(out.height_)) return BitmapStatus::Malformed;
    // The pixel offset minimum also keeps RequiredSize at 54 or more, so the subtraction in Read
    // cannot wrap.
    if (out.infoSize_ < kHeaderSize - 14 || out.pixelOffset_ < kHeaderSize) {
        return BitmapStatus::Malformed;
    }
    if (out.HasPixelRows()) {
        size_t rowPixelBytes = size_t(out.width_) * (out.depth_ / 8);
        // Rounds up to a multiple of four: 5 pixels at 24 bits take 15 bytes, stored as 16.
        out.rowBytes_ = (rowPixelBytes + 3) & ~size_t(3);
    }
    return BitmapStatus::Ok;
}

size_t Bitmap::RequiredSize() const {
    // Other depths still parse as Ok, but keep the header alone.
    if (!HasPixelRows()) return kHeaderSize;
    return size_t(pixelOffset_) + rowBytes_ * size_t(height_);
}

void Bitmap::ReadPalette(std::string_view file) {
    if (depth_ != 8) return;
    size_t start = 14 + size_t(infoSize_);
    size_t end = pixelOffset_;
    if (end > file.size()) end = file.size();
    if (start >= end) return;
    // Zero means a full palette. The gap before the pixels limits it too: with a 40-byte info
    // header and pixels at 118, (118 - 54) / 4 leaves 16 entries.
    size_t wanted = coloursUsed_ == 0 || coloursUsed_ > kMaxPalette ? kMaxPalette : coloursUsed_;
    size_t present = (end - start) / 4;
    size_t count = wanted < present ? wanted : present;
    palette_.resize(count);
    for (size_t i = 0; i < count; ++i) palette_[i] = ReadU32(file, start + 4 * i) & 0x00FFFFFF;
}

BitmapStatus Bitmap::Parse(std::string_view file, Bitmap& out) {
    BitmapStatus status = ParseHeader(file, out);
    if (status != BitmapStatus::Ok) return status;
    size_t required = out.RequiredSize();
    if (file.size() < required) {
        out = Bitmap();
        return BitmapStatus::Malformed;
    }
    // The header stays in the copy because Pixel counts its offset from the start of the file.
    out.bytes_.assign(file.data(), required);
    out.ReadPalette(file);
    return BitmapStatus::Ok;
}

BitmapStatus Bitmap::Read(std::string_view path, Bitmap& out) {
    FileHandle file(OpenDataFile(path, "rb"));
    if (!file) return BitmapStatus::CannotOpen;
    long length = FileLength(file.get());
    if (length < 0) return BitmapStatus::CannotOpen;

    std::string bytes;
    size_t available = size_t(length);
    if (available < kHeaderSize || !ReadExactly(file.get(), bytes, kHeaderSize)) {
        return BitmapStatus::Malformed;
    }
    Bitmap header;
    BitmapStatus status = ParseHeader(bytes, header);
    if (status != BitmapStatus::Ok) return status;
    size_t required = header.RequiredSize();
    // Must precede the read below, which allocates its buffer before reading.
    if (required > available) return BitmapStatus::Malformed;

    std::string rest;
    if (!ReadExactly(file.get(), rest, required - kHeaderSize)) return BitmapStatus::Malformed;
    bytes += rest;
    return Parse(bytes, out);
}

}  // namespace I3D
