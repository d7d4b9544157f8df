/*
 * Saves the device's back buffer as a PNG file, encoding it here. SaveBackBufferPng reads the
 * pixels and passes them to WritePng, which builds RGB rows, wraps them with StoredZlib and packs
 * them with Chunk. The file is opened only once all its bytes are ready in memory.
 */
#include "engine/platform/frame_capture.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "engine/platform/d3d/gl_device.h"

namespace I3D {

namespace {

// The table is built on the first call. Complementing on entry and exit lets an earlier result be
// passed as crc to continue over more data.
uint32_t Crc(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    // The length counts the data alone, while the checksum also covers the four type letters,
    // hence the joined body.
    Put32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, Crc(body.data(), body.size()));
}

// A zlib stream of stored (uncompressed) blocks: frames are small and the
// file only has to be readable.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    do {
        // A stored block's length has 16 bits. 70000 bytes become a block of 65535 and a last one
        // of 4465; empty input still gets one final block.
        size_t n = std::min<size_t>(65535, raw.size() - at);
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
    } while (at < raw.size());
    // Adler-32 over the raw bytes, not the blocks. A single byte 5 gives a = 6, b = 6 and so
    // 0x00060006, stored high byte first, unlike the block lengths.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    return z;
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* argb, UINT width, UINT height) {
    if (width == 0 || height == 0) return false;
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (1 + size_t(width) * 3));
    for (UINT r = 0; r < height; ++r) {
        raw.push_back(0);  // no filter
        for (UINT c = 0; c < width; ++c) {
            uint32_t p = argb[size_t(r) * width + c];
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
        }
    }
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", StoredZlib(raw));
    Chunk(out, "IEND", {});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose comes first so the file is closed even after a short write; it also flushes, so a
    // full disk may show only here.
    return std::fclose(file) == 0 && ok;
}

bool ReadBackBuffer(IDirect3DDevice8* device, std::vector<uint32_t>* argb, UINT* width,
                    UINT* height) {
    return D3D::GlReadBackBuffer(device, argb, width, height);
}

bool SaveBackBufferPng(IDirect3DDevice8* device, const std::string& path) {
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    return ReadBackBuffer(device, &pixels, &w, &h) && WritePng(path, pixels.data(), w, h);
}

}  // namespace I3D
