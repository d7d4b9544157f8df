// The generated assets: written the same on every run, in exactly the
// forms the readers accept (bitmaps, glyph cells, sounds, the icon), and
// small enough to ship.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "content/support/pack_files.h"

namespace {

using ContentTest::FilesUnder;
using ContentTest::ReadBytes;
using ContentTest::RunDir;

// Reads four bytes, lowest first: 36 00 00 00 in hex gives 54. Each goes through uint8_t because a
// plain char may be negative, and its sign bits would then fill the higher bytes. The caller makes
// sure that at + 3 lies inside the data.
uint32_t U32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t U16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

struct Bmp {
    int32_t width = 0, height = 0;
    uint32_t depth = 0;  // bit count with the low half of the compression
    uint32_t offset = 0;
    std::string bytes;
    uint8_t At(int x, int y, int channel) const {  // y from the top
        // Rows are padded to a multiple of four bytes: 33 pixels of 24 bits take 99 bytes and are
        // stored in 100.
        const uint32_t row = ((uint32_t(width) * depth / 8) + 3) & ~3u;
        // The bottom row is stored first, hence the flipped y. In a 32 by 32 image of 24 bits,
        // At(1, 0, 2) reads at offset + 31 * 96 + 3 + 2, which is offset + 2981.
        return uint8_t(
            bytes[offset + size_t(height - 1 - y) * row + size_t(x) * depth / 8 + channel]);
    }
};

Bmp ReadBmp(const std::filesystem::path& path) {
    Bmp bmp;
    bmp.bytes = ReadBytes(path);
    // 54 bytes are the file header of 14 and the info header of 40. A shorter file keeps its zero
    // sizes, which the size checks of the tests then reject.
    if (bmp.bytes.size() < 54) return bmp;
    bmp.offset = U32(bmp.bytes, 10);
    bmp.width = int32_t(U32(bmp.bytes, 18));
    // Signed, because a bitmap stored from the top down has a negative height; that can't equal
    // the width, so the square test also catches a wrong row order.
    bmp.height = int32_t(U32(bmp.bytes, 22));
    // Reads the 16-bit count at 28 together with the two bytes after it, so a compressed image
    // fails the depth check too: 8 bits with compression 1 gives 65544.
    bmp.depth = U32(bmp.bytes, 28);
    return bmp;
}

bool IsAlphaName(const std::string& name) {
    // The suffix has ten characters and something must stand before it. Only these two spellings
    // count.
    return name.size() > 10 && (name.compare(name.size() - 10, 10, "_alpha.bmp") == 0 ||
                                name.compare(name.size() - 10, 10, "_Alpha.bmp") == 0);
}

TEST(GeneratedAssets, AreTheSameOnEveryRun) {
    // The process number keeps test runs at the same time out of each other's folder; the removal
    // below clears what an earlier run with the same number left.
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                      ("korvex_content_rerun_" + std::to_string(::getpid()));
    std::filesystem::remove_all(out);
    const std::string command = std::string("\"") + KORVEX_CONTENT_PROGRAM + "\" \"" +
                                out.string() + "\" --font \"" + KORVEX_CONTENT_FONT +
                                "\" >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto files = FilesUnder(out);
    EXPECT_GT(files.size(), 100u);
    // Goes through the files of the new run only, since the run folder also holds files the
    // generator doesn't write. Comparing inside EXPECT_TRUE keeps binary contents out of the
    // failure message.
    for (const auto& file : files)
        EXPECT_TRUE(ReadBytes(out / file) == ReadBytes(RunDir() / file)) << file.string();
    std::filesystem::remove_all(out);
}

TEST(GeneratedAssets, BitmapsAreSquareBottomUpAndOfTheReadDepths) {
    const auto files = FilesUnder(RunDir() / "Textures", ".bmp");
    ASSERT_GT(files.size(), 40u);
    for (const auto& file : files) {
        const std::string name = file.string();
        SCOPED_TRACE(name);
        // The alpha probe cuts the path at its first '.'.
        EXPECT_EQ(name.find('.'), name.size() - 4);
        const Bmp bmp = ReadBmp(RunDir() / "Textures" / file);
        EXPECT_EQ(bmp.bytes.substr(0, 2), "BM");
        EXPECT_EQ(bmp.width, bmp.height);
        // A power of two has a single bit set, so n & (n - 1) is 0; the sides that pass are 32,
        // 64, 128 and 256.
        EXPECT_TRUE(bmp.width >= 32 && bmp.width <= 256 && (bmp.width & (bmp.width - 1)) == 0);
        EXPECT_EQ(bmp.depth, IsAlphaName(name) ? 8u : 24u);
        const uint32_t row = ((uint32_t(bmp.width) * bmp.depth / 8) + 3) & ~3u;
        // The file must end with its last row. A side of 128 at 24 bits has rows of 384 bytes, so
        // with an offset of 54 the size is 49206.
        EXPECT_EQ(bmp.bytes.size(), bmp.offset + row * uint32_t(bmp.height));
    }
}

TEST(GeneratedAssets, AlphaImagesExistExactlyWhereIntended) {
    // A stray companion would replace the alpha of the texture beside it
    // (the water's 96, the font's 255).
    std::set<std::string> companions;
    for (const auto& file : FilesUnder(RunDir() / "Textures", ".bmp")) {
        const std::string name = file.string();
        if (!IsAlphaName(name)) continue;
        companions.insert(name);
        // Cuts the ten characters of the suffix: "trees_alpha.bmp" belongs to "trees.bmp".
        const std::string base = name.substr(0, name.size() - 10) + ".bmp";
        const Bmp alpha = ReadBmp(RunDir() / "Textures" / name);
        const Bmp colour = ReadBmp(RunDir() / "Textures" / base);
        EXPECT_EQ(alpha.width, colour.width) << name;
        EXPECT_EQ(alpha.height, colour.height) << name;
    }
    // Compares the whole set, so both a missing and an extra companion fail, as does a change of
    // case in a name.
    EXPECT_EQ(companions, (std::set<std::string>{"Airfield_alpha.bmp", "Mainmenu1_Alpha.bmp",
                                                 "decal_base_alpha.bmp", "decal_craters_alpha.bmp",
                                                 "decal_ruins_alpha.bmp", "decal_scorch_alpha.bmp",
                                                 "olivetree_alpha.bmp", "trees_alpha.bmp"}));
}

TEST(GeneratedAssets, StampsAndGroundTexturesHaveTheirSides) {
    const std::map<std::string, int> sides = {
        {"Airfield.bmp", 256},    {"decal_craters.bmp", 256}, {"decal_scorch.bmp", 256},
        {"decal_base.bmp", 256},  {"decal_ruins.bmp", 256},   {"Water.bmp", 256},
        {"WaterGround.bmp", 128}, {"Desert.bmp", 128},        {"Beach.bmp", 128},
        {"Rock.bmp", 128},        {"Grass.bmp", 128},         {"TerrainDetail.bmp", 128}};
    for (const auto& [name, side] : sides)
        EXPECT_EQ(ReadBmp(RunDir() / "Textures" / name).width, side) << name;
}

// Ground, detail and water textures repeat edge to edge: the last column
// and row must continue into the first as smoothly as neighbours inside do.
TEST(GeneratedAssets, TilingTexturesHaveNoSeams) {
    for (const char* name : {"WaterGround.bmp", "Desert.bmp", "Beach.bmp", "Rock.bmp", "Grass.bmp",
                             "TerrainDetail.bmp", "Water.bmp"}) {
        const Bmp bmp = ReadBmp(RunDir() / "Textures" / name);
        const int n = bmp.width;
        // Difference between two pixels, summed over the three colour channels.
        auto step = [&](int x0, int y0, int x1, int y1) {
            int sum = 0;
            for (int c = 0; c < 3; ++c) sum += std::abs(bmp.At(x0, y0, c) - bmp.At(x1, y1, c));
            return double(sum);
        };
        double seam = 0, inside = 0;
        // Both sums cover 2n pairs: seam those across the right and bottom edges, inside those
        // across the two middle lines.
        for (int i = 0; i < n; ++i) {
            seam += step(n - 1, i, 0, i) + step(i, n - 1, i, 0);
            inside += step(n / 2 - 1, i, n / 2, i) + step(i, n / 2 - 1, i, n / 2);
        }
        // The seam may be half as rough again as the middle. The added n, half a level for each
        // pair, keeps a nearly flat texture from failing: with n = 128 and inside = 2560 the limit
        // is 3968.
        EXPECT_LT(seam, inside * 1.5 + n) << name;
    }
}

// Four sheets of 8 by 8 cells, 32 pixels wide and high, cover the codes 0 to 255. Code 65 is cell
// 1 of sheet 1, so it lies in TypeB2_white.bmp at columns 32 to 63 of the top row.
TEST(GeneratedAssets, FontSheetsHoldGlyphsInsideTheirPenBoxes) {
    for (int sheet = 0; sheet < 4; ++sheet) {
        const std::string name = "TypeB" + std::to_string(sheet + 1) + "_white.bmp";
        const Bmp bmp = ReadBmp(RunDir() / "Textures" / name);
        ASSERT_EQ(bmp.width, 256) << name;
        for (int cell = 0; cell < 64; ++cell) {
            const int code = sheet * 64 + cell;
            // Starts outside the cell on both sides so that the first inked pixel sets both
            // limits. An empty cell would pass the two limit checks below; the ink count is what
            // catches it.
            int inkLeft = 32, inkRight = -1, ink = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const int px = (cell % 8) * 32 + x, py = (cell / 8) * 32 + y;
                    const uint8_t v = bmp.At(px, py, 0);
                    EXPECT_TRUE(v == bmp.At(px, py, 1) && v == bmp.At(px, py, 2)) << "grey";
                    // Values up to 16 don't count as ink, so a blank cell need not be perfectly
                    // black.
                    if (v > 16) {
                        ++ink;
                        inkLeft = std::min(inkLeft, x);
                        inkRight = std::max(inkRight, x);
                    }
                }
            // Blank are 0 to 32 and 127 to 160. Codes from 161 on fall into neither branch below
            // and are only checked for being grey.
            const bool blank = code < 33 || code == 127 || (code >= 128 && code <= 160);
            if (blank) {
                EXPECT_EQ(ink, 0) << name << " code " << code;
            } else if (code < 127) {
                EXPECT_GT(ink, 0) << name << " code " << code;
                // The pen box is the middle 1/1.4 of the cell; ink may reach a
                // little into the margins, never the neighbour's pen box.
                EXPECT_GE(inkLeft, 2) << "code " << code;
                // Leaves two free columns on each side of the cell. The pen box itself spans about
                // 4.6 to 27.4, so ink may reach some two and a half pixels beyond it.
                EXPECT_LE(inkRight, 29) << "code " << code;
            }
        }
    }
}

struct Wav {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    double seconds = 0;
    bool ordered = false;
};

// Reads from fixed places, which hold only for a plain header of 44 bytes. A file that is too
// short or of another kind keeps the defaults, and ordered = false makes the test fail.
Wav ReadWav(const std::filesystem::path& path) {
    const std::string b = ReadBytes(path);
    Wav w;
    if (b.size() < 44 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return w;
    // The format chunk must have 16 bytes and the data chunk must follow at once and reach to the
    // end of the file, so no further chunk may stand between or behind them.
    w.ordered = b.substr(12, 4) == "fmt " && U32(b, 16) == 16 && b.substr(36, 4) == "data" &&
                U32(b, 40) == b.size() - 44 && U32(b, 4) == b.size() - 8;
    w.format = U16(b, 20);
    w.channels = U16(b, 22);
    w.rate = U32(b, 24);
    w.bits = U16(b, 34);
    // Two bytes for each sample, which is right only for 16-bit mono; the test checks both
    // separately. At 22050 samples a second, 60 seconds take 2646000 bytes.
    w.seconds = double(U32(b, 40)) / (double(w.rate) * 2);
    return w;
}

TEST(GeneratedAssets, SoundsAreMonoPcmWithTheirLengths) {
    const auto sounds = FilesUnder(RunDir() / "Sounds", ".wav");
    EXPECT_EQ(sounds.size(), 10u);
    const std::map<std::string, double> music = {
        {"Brakmoor Theme.wav", 60}, {"Song 1.wav", 40}, {"Song 2.wav", 180}};
    std::vector<std::pair<std::filesystem::path, std::pair<double, double>>> all;
    // Every effect sound gets the range of 0.2 to 2 seconds, while each piece of music gets its
    // own length give or take 5, so 60 allows 55 to 65.
    for (const auto& s : sounds) all.push_back({RunDir() / "Sounds" / s, {0.2, 2.0}});
    for (const auto& [name, length] : music)
        all.push_back({RunDir() / "Music" / name, {length - 5, length + 5}});
    for (const auto& [path, range] : all) {
        const Wav w = ReadWav(path);
        SCOPED_TRACE(path.string());
        EXPECT_TRUE(w.ordered);
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 22050u);
        EXPECT_EQ(w.bits, 16);
        EXPECT_GE(w.seconds, range.first);
        EXPECT_LE(w.seconds, range.second);
    }
}

TEST(GeneratedAssets, IconHoldsThreeSizes) {
    const std::string b = ReadBytes(RunDir() / "Korvex.ico");
    // A header of 6 bytes and three entries of 16 must be there before they are read.
    ASSERT_GE(b.size(), 6u + 3 * 16);
    EXPECT_EQ(U16(b, 0), 0);
    EXPECT_EQ(U16(b, 2), 1);
    ASSERT_EQ(U16(b, 4), 3);
    const int sides[] = {16, 32, 48};
    for (int i = 0; i < 3; ++i) {
        const size_t entry = 6 + size_t(i) * 16;
        EXPECT_EQ(uint8_t(b[entry]), sides[i]);
        EXPECT_EQ(U16(b, entry + 6), 32);
        // Offset plus length of the image must stay inside the file. The cast makes the sum a
        // size_t, so on a 64-bit platform two large values can't wrap round to a small one.
        EXPECT_LE(size_t(U32(b, entry + 12)) + U32(b, entry + 8), b.size());
    }
}

// The content, that is: the programs beside it and the logs they write
// are not part of the pack.
TEST(GeneratedAssets, ContentStaysSmall) {
    uint64_t bytes = 0;
    for (const char* folder :
         {"Missions", "Libs", "Menus", "Textures", "Models", "Sounds", "Music"})
        for (const auto& file : FilesUnder(RunDir() / folder))
            bytes += std::filesystem::file_size(RunDir() / folder / file);
    // The icon lies beside the folders, so the loop doesn't count it.
    bytes += std::filesystem::file_size(RunDir() / "Korvex.ico");
    // The limit is 40 million bytes, counted in thousands and not in units of 1024.
    EXPECT_LE(bytes, 40u * 1000 * 1000);
}

}  // namespace
