/*
 * Builds wave files in memory, whole or damaged at a chosen place, and passes them to
 * I3D::ReadWavChunks. A good file yields its format and the position and size of its samples
 * within the same bytes; a bad one throws one of two texts, depending on whether the RIFF tag was
 * found. The name passed along serves here only to complete those texts.
 */
#include "engine/platform/audio/wav_file.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/exceptions.h"
#include "engine/platform/support/wav_fixture.h"

namespace {

using test::Le32;
using test::PcmFormat;
using test::WavBuilder;

I3D::WavChunks Read(const std::string& bytes) {
    return I3D::ReadWavChunks(bytes, "Sounds\\x.wav");
}

// Takes an optional because an empty one stands for a file that could not be opened, which differs
// from a file of no bytes.
std::string ErrorOf(const std::optional<std::string>& bytes) {
    try {
        I3D::ReadWavChunks(bytes, "Sounds\\x.wav");
    } catch (const IEX::TextException& e) {
        return e.str();
    }
    return "(loaded)";
}

// Given when the first four bytes are not the RIFF tag, or are not all there. Once the tag
// matches, the malformed cases below end in the other text.
const std::string kNoRiff = "DSSound::Create: can't find riff block in Sounds\\x.wav";
const std::string kEnd = "DSSound::Create: unexpected end of file in Sounds\\x.wav";

}  // namespace

TEST(WavChunks, ReadsFormatAndDataOfPlainFile) {
    PcmFormat f;
    f.channels = 2;
    f.rate = 44100;
    const std::string pcm = test::Sine16(10, 2, 44100, 440, 1000);
    const std::string file = WavBuilder().Fmt(f).Data(pcm).Bytes();
    I3D::WavChunks w = Read(file);
    EXPECT_EQ(w.format.wFormatTag, 1);
    EXPECT_EQ(w.format.nChannels, 2);
    EXPECT_EQ(w.format.nSamplesPerSec, 44100u);
    // Two channels of 2 bytes make a 4-byte frame, hence 4 bytes for each of the 44100 frames in a
    // second.
    EXPECT_EQ(w.format.nAvgBytesPerSec, 44100u * 4);
    EXPECT_EQ(w.format.nBlockAlign, 4);
    EXPECT_EQ(w.format.wBitsPerSample, 16);
    EXPECT_EQ(w.format.cbSize, 0);
    EXPECT_EQ(w.dataSize, pcm.size());
    EXPECT_EQ(file.substr(w.dataOffset, w.dataSize), pcm);
}

// Tags in any letter case, odd-sized chunks without a pad byte, chunks
// before and between, and a fmt chunk longer than its 16 format bytes.
TEST(WavChunks, WalksChunksAsTheLoaderDoes) {
    PcmFormat f;
    f.bits = 8;
    const std::string pcm = "\x80\x90\xA0";  // odd size
    const std::string file = WavBuilder("riff", "wave")
                                 .Chunk("LIST", "odd")            // 3 bytes, no pad
                                 .Fmt(f, std::string("\0\0", 2))  // an 18-byte fmt chunk
                                 .Chunk("junk", "12345")
                                 .Raw("DaTa" + Le32(3) + pcm)
                                 .Bytes();
    // With no pad bytes the chunks start at 12, 23, 49 and 62, and the samples at 70. Rounding
    // LIST up to an even size would miss the fmt tag by one byte.
    I3D::WavChunks w = Read(file);
    EXPECT_EQ(w.format.wBitsPerSample, 8);
    EXPECT_EQ(w.dataSize, 3u);
    EXPECT_EQ(file.substr(w.dataOffset, 3), pcm);
}

TEST(WavChunks, DataSizeIsCutToTheFile) {
    const std::string file = WavBuilder().Fmt({}).Data("abcd", 1000000).Bytes();
    I3D::WavChunks w = Read(file);
    EXPECT_EQ(w.dataSize, 4u);
    // A data chunk with no bytes behind it is still a found chunk: its size becomes 0 and nothing
    // is thrown.
    const std::string empty = WavBuilder().Fmt({}).Data("", 0xFFFFFFFF).Bytes();
    EXPECT_EQ(Read(empty).dataSize, 0u);
}

TEST(WavChunks, MalformedFilesGiveTheLoaderTexts) {
    // Dropping the 12-byte file header leaves a bare fmt chunk to place after a bad one.
    const std::string fmt = WavBuilder().Fmt({}).Bytes().substr(12);
    struct Case {
        const char* what;
        std::optional<std::string> bytes;
        std::string error;
    };
    // Chunk sizes are unsigned. Read as signed, 0xFFFFFFF8 is -8, which would step back over the
    // 8-byte chunk header and read the same chunk forever.
    const Case cases[] = {
        {"file not opened", std::nullopt, kNoRiff},
        {"empty file", std::string(), kNoRiff},
        {"another form", std::string("RIFX") + Le32(4) + "WAVE", kNoRiff},
        {"three bytes", std::string("RIF"), kNoRiff},
        {"tag only", std::string("RIFF"), kEnd},
        {"header cut", std::string("RIFF\x10\0\0\0WA", 10), kEnd},
        {"no chunks", WavBuilder().Bytes(), kEnd},
        {"chunk id cut", WavBuilder().Raw("fm").Bytes(), kEnd},
        {"chunk size cut", WavBuilder().Raw("LIST\x01").Bytes(), kEnd},
        {"no fmt chunk", WavBuilder().Data("abcd").Bytes(), kEnd},
        {"huge chunk", WavBuilder().Raw("LIST" + Le32(0xFFFFFFF0) + "xx").Bytes() + fmt, kEnd},
        {"size with the sign bit", WavBuilder().Raw("LIST" + Le32(0x80000000)).Bytes() + fmt, kEnd},
        {"size that would seek back onto itself",
         WavBuilder().Raw("LIST" + Le32(0xFFFFFFF8)).Bytes(), kEnd},
        {"short fmt chunk",
         WavBuilder().Raw("fmt " + Le32(14) + std::string(14, '\1')).Data("ab").Bytes(), kEnd},
        {"fmt past the end", WavBuilder().Raw("fmt " + Le32(400) + std::string(16, '\1')).Bytes(),
         kEnd},
        {"no data chunk", WavBuilder().Fmt({}).Chunk("junk", "abc").Bytes(), kEnd},
        {"data size cut", WavBuilder().Fmt({}).Raw("data\x04\x00").Bytes(), kEnd},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.bytes), c.error) << c.what;
}

// Empty chunks make progress through the file and end at its end.
TEST(WavChunks, ManyEmptyChunksEndAtTheEnd) {
    WavBuilder b;
    // Each chunk is only its 8-byte header, so the walk crosses 80000 bytes without meeting fmt or
    // data.
    for (int i = 0; i < 10000; ++i) b.Chunk("zero", "");
    EXPECT_EQ(ErrorOf(b.Bytes()), kEnd);
}
