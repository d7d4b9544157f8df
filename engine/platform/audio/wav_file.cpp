/*
 * Finds the sample format and the extent of the sample data in a wave file held in memory, without
 * copying any samples. ReadWavChunks checks the leading tag, then moves a ChunkReader forward
 * through the bytes, first to the format and then to the data. The reader's position never passes
 * the end: a read or move that would do so throws instead. The result holds an offset into the
 * caller's bytes, not a pointer.
 */
#include "engine/platform/audio/wav_file.h"

#include "engine/core/exceptions.h"
#include "engine/core/text_format.h"

namespace I3D {

namespace {

class ChunkReader {
  public:
    ChunkReader(std::string_view bytes, const std::string& name) : bytes_(bytes), name_(name) {}

    size_t Position() const { return pos_; }
    size_t Left() const { return bytes_.size() - pos_; }

    std::string_view Tag() { return Take(4); }
    uint32_t Dword() {
        std::string_view b = Take(4);
        // The uint8_t casts stop bytes of 0x80 and above from sign-extending over the higher ones.
        // Bytes 44 AC 00 00 give 0xAC44, or 44100.
        return uint32_t(uint8_t(b[0])) | uint32_t(uint8_t(b[1])) << 8 |
               uint32_t(uint8_t(b[2])) << 16 | uint32_t(uint8_t(b[3])) << 24;
    }
    uint16_t Word() {
        std::string_view b = Take(2);
        return uint16_t(uint8_t(b[0]) | uint8_t(b[1]) << 8);
    }
    // Moves past n bytes; a chunk that runs past the end of the file is a
    // truncated file.
    void Skip(uint32_t n) {
        if (n > Left()) UnexpectedEnd();
        pos_ += n;
    }
    void SeekTo(size_t pos) {
        if (pos > bytes_.size()) UnexpectedEnd();
        pos_ = pos;
    }
    // Walks the chunks until one tagged tag; the reader then stands on its
    // size field.
    void FindChunk(std::string_view tag) {
        // A missing tag ends the walk by exception, when Tag or Skip runs out of bytes.
        for (std::string_view id = Tag(); !EqualsNoCase(id, tag); id = Tag()) Skip(Dword());
    }
    [[noreturn]] void UnexpectedEnd() const {
        throw IEX::TextException(
            Format("DSSound::Create: unexpected end of file in %s", name_.c_str()));
    }

  private:
    std::string_view Take(size_t n) {
        if (n > Left()) UnexpectedEnd();
        std::string_view out = bytes_.substr(pos_, n);
        pos_ += n;
        return out;
    }
    std::string_view bytes_;
    // Held by reference, so the string must outlive the reader.
    const std::string& name_;
    size_t pos_ = 0;
};

constexpr uint32_t kFmtFieldBytes = 16;

}  // namespace

WavChunks ReadWavChunks(const std::optional<std::string>& file, const std::string& name) {
    // A missing file becomes an empty view and fails the riff test below.
    std::string_view bytes = file ? std::string_view(*file) : std::string_view();
    if (bytes.size() < 4 || !EqualsNoCase(bytes.substr(0, 4), "riff"))
        throw IEX::TextException(
            Format("DSSound::Create: can't find riff block in %s", name.c_str()));
    ChunkReader in(bytes, name);
    in.SeekTo(12);  // the RIFF size and the form type are not looked at

    WavChunks out;
    in.FindChunk("fmt ");
    const uint32_t fmtSize = in.Dword();
    const size_t fmtStart = in.Position();
    if (fmtSize < kFmtFieldBytes || fmtSize > in.Left()) in.UnexpectedEnd();
    out.format.wFormatTag = in.Word();
    out.format.nChannels = in.Word();
    out.format.nSamplesPerSec = in.Dword();
    out.format.nAvgBytesPerSec = in.Dword();
    out.format.nBlockAlign = in.Word();
    out.format.wBitsPerSample = in.Word();
    out.format.cbSize = 0;
    // Steps over any extra format bytes: with fmtSize 18, the 2 bytes after the 16 read here are
    // passed.
    in.SeekTo(fmtStart + fmtSize);

    in.FindChunk("data");
    const uint32_t declared = in.Dword();
    out.dataOffset = in.Position();
    // The cast cannot lose bits, as Left() is at most declared on that branch.
    out.dataSize = declared < in.Left() ? declared : uint32_t(in.Left());
    return out;
}

}  // namespace I3D
