/*
 * Tests TextureManager from bitmap files on disk to texels read back from a headless device. The
 * fixture gives a test its own folder and device, and clears the texture cache, the options and
 * the alpha-name setting, which are shared and would outlive a test. Textures from Load belong to
 * the test and go into Owned; those from GetTexture stay with the cache until ReleaseAll. The last
 * group uses FakeTexture to reach failures a working device does not show, and ErrorOf turns what
 * was thrown into text that can be compared.
 */
#include "engine/resources/texture_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/resources/color.h"
#include "engine/resources/support/bitmap_files.h"
#include "engine/resources/support/data_folder.h"
#include "engine/resources/support/fake_texture.h"
#include "engine/resources/support/test_device.h"
#include "engine/resources/texture_options.h"

namespace I3D {
namespace {

using KorvexTest::Bmp24;
using KorvexTest::Bmp8;
using KorvexTest::LevelSize;
using KorvexTest::PutU32;
using KorvexTest::SolidBmp24;
using KorvexTest::TexelAt;

// What an operation raised: "text: ..." for a plain error text,
// "exception: ..." for an exception object, "" for nothing.
std::string ErrorOf(const std::function<void()>& operation) {
    // These two types are turned into text; an exception of another type passes through and fails
    // the test. The prefix tells which of the two was thrown, so a change of type shows even when
    // the words stay the same.
    try {
        operation();
    } catch (const IEX::TextException& e) {
        return std::string("text: ") + e.Text();
    } catch (const TextureManager::TextureManagerException& e) {
        return std::string("exception: ") + e.what();
    }
    return "";
}

class ResourcesTextureManager : public ::testing::Test {
  protected:
    void SetUp() override {
        // Drops options read by an earlier test, so the next request reads the file in this test's
        // folder.
        TextureOptions::Forget();
        TextureManager::DeriveAlphaNames(true);
        // An options file must exist, even an empty one, because the first GetTexture reads it and
        // fails without it.
        folder.Write("Textures\\Textures.ini", "");
    }
    void TearDown() override {
        // Runs while gpu still exists, since members are destroyed after TearDown, so cached
        // textures go before their device.
        TextureManager::ReleaseAll();
        TextureOptions::Forget();
        TextureManager::DeriveAlphaNames(true);
    }

    IDirect3DTexture8* Load(const char* path, const char* alpha = nullptr, uint32_t flags = 0) {
        return TextureManager::Load(gpu.Device(), path, alpha, flags);
    }
    // The cache keeps this texture, so a test must not release it or use it after ReleaseAll.
    IDirect3DTexture8* Get(const char* name, const char* alpha = nullptr, uint32_t flags = 0) {
        return TextureManager::GetTexture(gpu.Context(), name, alpha, flags);
    }

    // The folder is built first and destroyed last, so the device lives entirely inside the
    // temporary working directory.
    KorvexTest::DataFolder folder;
    KorvexTest::TestDevice gpu;
};

// A texture the test owns, released when the test ends.
struct Owned {
    // May be null. An Owned declared in a test body is released before TearDown runs and before
    // the device goes.
    IDirect3DTexture8* t;
    ~Owned() {
        if (t) t->Release();
    }
};

TEST_F(ResourcesTextureManager, LoadsTwentyFourBitTexelsAndTheFullChain) {
    folder.Write("Textures\\Grid.bmp",
                 Bmp24(4, 4, [](int x, int y) { return uint32_t((x * 60) << 16 | (y * 60)); }));
    Owned tex{Load("Textures\\Grid.bmp")};
    ASSERT_NE(tex.t, nullptr);
    EXPECT_EQ(tex.t->GetLevelCount(), 3u);
    EXPECT_EQ(TexelAt(tex.t, 0, 0, 0), 0xFF000000u);
    EXPECT_EQ(TexelAt(tex.t, 0, 3, 1), 0xFFB4003Cu);
    // Level 1 texel (1, 0): the block x 2..3, y 0..1.
    EXPECT_EQ(TexelAt(tex.t, 1, 1, 0), 0xFF96001Eu);
    // Level 2: the mean of everything (R 90, B 90).
    EXPECT_EQ(TexelAt(tex.t, 2, 0, 0), 0xFF5A005Au);
}

TEST_F(ResourcesTextureManager, NonSquareTexturesGetEveryLevelFilled) {
    folder.Write("Textures\\Wide.bmp",
                 Bmp24(8, 2, [](int x, int) { return x < 4 ? 0u : 0xFFFFFFu; }));
    Owned tex{Load("Textures\\Wide.bmp")};
    ASSERT_EQ(tex.t->GetLevelCount(), 4u);
    // Once the height has reached 1 it stays there while the width goes on halving, so the lower
    // levels average two texels instead of four. The last one is (0 + 255) / 2, cut to 127 = 0x7F.
    const UINT sizes[4][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (UINT L = 0; L < 4; ++L) {
        UINT w, h;
        LevelSize(tex.t, L, w, h);
        EXPECT_EQ(w, sizes[L][0]);
        EXPECT_EQ(h, sizes[L][1]);
    }
    EXPECT_EQ(TexelAt(tex.t, 1, 0, 0), 0xFF000000u);
    EXPECT_EQ(TexelAt(tex.t, 1, 3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(TexelAt(tex.t, 2, 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(TexelAt(tex.t, 3, 0, 0), 0xFF7F7F7Fu);

    folder.Write("Textures\\Tall.bmp", SolidBmp24(1, 4, 0x336699));
    Owned tall{Load("Textures\\Tall.bmp")};
    ASSERT_EQ(tall.t->GetLevelCount(), 3u);
    EXPECT_EQ(TexelAt(tall.t, 2, 0, 0), 0xFF336699u);
}

TEST_F(ResourcesTextureManager, EightBitColourIsDecodedThroughThePalette) {
    folder.Write("Textures\\Pal.bmp",
                 Bmp8(2, 2, {0x00102030, 0x00405060}, [](int x, int y) { return (x + y) % 2; }));
    Owned tex{Load("Textures\\Pal.bmp")};
    EXPECT_EQ(TexelAt(tex.t, 0, 0, 0), 0xFF102030u);
    EXPECT_EQ(TexelAt(tex.t, 0, 1, 0), 0xFF405060u);
}

TEST_F(ResourcesTextureManager, AlphaFromTheDerivedAlphaBitmap) {
    folder.Write("Textures\\Rock.bmp", SolidBmp24(2, 2, 0x808080));
    folder.Write("Textures\\Rock_alpha.bmp",
                 Bmp24(2, 2, [](int x, int y) { return x == 1 && y == 0 ? 0x0A141Fu : 0u; }));
    // With a null alpha name the manager looks for Rock_alpha.bmp. Its mean at (1, 0) is (10 + 20
    // + 31) / 3 = 20 = 0x14 and overrides the default of 0x200, which would be 96.
    Owned tex{Load("Textures\\Rock.bmp", nullptr, 0x200)};
    EXPECT_EQ(TexelAt(tex.t, 0, 1, 0), 0x14808080u);
    EXPECT_EQ(TexelAt(tex.t, 0, 0, 1), 0x00808080u);

    // The viewer looks for no alpha bitmap of its own accord.
    TextureManager::DeriveAlphaNames(false);
    Owned plain{Load("Textures\\Rock.bmp", nullptr, 0x200)};
    EXPECT_EQ(TexelAt(plain.t, 0, 0, 1), 0x60808080u);
}

TEST_F(ResourcesTextureManager, WithoutAnAlphaBitmapDefaultAndKeysDecide) {
    folder.Write("Textures\\Keys.bmp", Bmp24(2, 1, [](int x, int) { return x ? 0xFF00FFu : 0u; }));
    Owned zero{Load("Textures\\Keys.bmp", nullptr, AlphaColorKeyZero)};
    EXPECT_EQ(TexelAt(zero.t, 0, 0, 0), 0x00000000u);
    EXPECT_EQ(TexelAt(zero.t, 0, 1, 0), 0xFFFF00FFu);
    Owned magenta{Load("Textures\\Keys.bmp", "", AlphaColorKeyMagenta | 0x280)};
    // 0x280 gives alpha 128 = 0x80; black is not the key here.
    EXPECT_EQ(TexelAt(magenta.t, 0, 0, 0), 0x80000000u);
    EXPECT_EQ(TexelAt(magenta.t, 0, 1, 0), 0x00FF00FFu);
}

TEST_F(ResourcesTextureManager, BleedFillsTransparentKeyColours) {
    folder.Write("Textures\\Cut.bmp",
                 Bmp24(2, 1, [](int x, int) { return x ? 0xFF00FFu : 0x204060u; }));
    Owned tex{Load("Textures\\Cut.bmp", nullptr, AlphaColorKeyMagenta | AlphaCCBilinearOptimize)};
    // The keyed magenta loses its alpha first, then takes the colour of its one opaque neighbour;
    // its alpha stays 0.
    EXPECT_EQ(TexelAt(tex.t, 0, 1, 0), 0x00204060u);
}

TEST_F(ResourcesTextureManager, LoadErrors) {
    std::string good = SolidBmp24(4, 4, 0x112233);
    folder.Write("Textures\\Ok.bmp", good);
    folder.Write("Textures\\a.bmp.bmp", good);
    // The 4 x 4 file has 54 + 4 * 12 = 102 bytes. Two bytes short, its header is still whole but
    // its last row is not.
    folder.Write("Textures\\Cut.bmp", good.substr(0, good.size() - 2));
    std::string deep = good;
    // Offset 28 holds the bits per pixel. The same file gives two errors below: as a colour bitmap
    // an invalid bitrate, as an alpha bitmap a mismatch with the 24-bit colour.
    PutU32(deep, 28, 32);
    folder.Write("Textures\\Deep.bmp", deep);
    folder.Write("Textures\\Big.bmp", good);
    folder.Write("Textures\\Big_alpha.bmp", SolidBmp24(8, 4, 0));
    folder.Write("Textures\\Odd.bmp", good);
    folder.Write("Textures\\Odd_alpha.bmp", deep);
    folder.Write("Textures\\Torn.bmp", good);
    // Keeps the 54 header bytes and 6 of the 48 pixel bytes. An alpha bitmap that is found but
    // can't be parsed is an error and is not ignored.
    folder.Write("Textures\\Torn_alpha.bmp", good.substr(0, 60));
    // The alpha name is cut at the first "." of the whole path.
    folder.Write("Textures\\v1.2\\Rock.bmp", good);
    folder.Write("Textures\\v1_alpha.bmp", SolidBmp24(2, 2, 0));

    struct Case {
        const char* path;
        const char* alpha;
        const char* error;
    };
    // Names are judged before files are opened: Ok.png gives the format error although no such
    // file exists, and a.bmp.bmp although a good one does. An upper-case .BMP is refused too.
    const Case cases[] = {
        {"Textures\\Ok.BMP", nullptr,
         "text: TextureManager::Load: Unsupported file format: Textures\\Ok.BMP"},
        {"Textures\\Ok.png", nullptr,
         "text: TextureManager::Load: Unsupported file format: Textures\\Ok.png"},
        {"Textures\\a.bmp.bmp", nullptr,
         "text: TextureManager::Load: Unsupported file format: Textures\\a.bmp.bmp"},
        {"Textures\\Gone.bmp", nullptr,
         "text: TextureManager::Load: Couldn't open texture file: Textures\\Gone.bmp"},
        {"Textures\\Cut.bmp", nullptr,
         "text: TextureManager::Load: Unsupported file format: Textures\\Cut.bmp"},
        {"Textures\\Ok.bmp", "Textures\\Ok_a.bmp",
         "text: TextureManager::Load: Couldn't open alpha texture file: Textures\\Ok_a.bmp"},
        {"Textures\\Big.bmp", nullptr,
         "text: TextureManager::Load: Alpha map has different height/width/bpp: "
         "Textures\\Big_alpha.bmp"},
        {"Textures\\Odd.bmp", nullptr,
         "text: TextureManager::Load: Alpha map has different height/width/bpp: "
         "Textures\\Odd_alpha.bmp"},
        {"Textures\\Torn.bmp", nullptr,
         "text: TextureManager::Load: Unsupported file format: Textures\\Torn_alpha.bmp"},
        {"Textures\\v1.2\\Rock.bmp", nullptr,
         "text: TextureManager::Load: Alpha map has different height/width/bpp: "
         "Textures\\v1_alpha.bmp"},
        {"Textures\\Deep.bmp", nullptr,
         "exception: D3D: Texture Manager: TextureLoader::Load(\"Textures\\Deep.bmp\") invalid "
         "bitrate: 32"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { Owned t{Load(c.path, c.alpha)}; }), c.error) << c.path;
    }
}

TEST_F(ResourcesTextureManager, NoDeviceMeansNoTexture) {
    folder.Write("Textures\\Ok.bmp", SolidBmp24(3, 5, 0));
    // The message carries the size from the file, 3 x 5, so the bitmap is read before the texture
    // is created.
    EXPECT_EQ(ErrorOf([&] { TextureManager::Load(nullptr, "Textures\\Ok.bmp", nullptr, 0); }),
              "exception: D3D: Texture Manager: TextureLoader::Load(\"Textures\\Ok.bmp\") "
              "D3DDevice->CreateTexture returned NULL. Wrong file format or not enough graphics "
              "memory? Width:3, Height:5");
}

TEST_F(ResourcesTextureManager, CacheComparesNamesWithoutCaseAndReleasesAll) {
    folder.Write("Textures\\Water.bmp", SolidBmp24(2, 2, 0x0000FF));
    IDirect3DTexture8* first = Get("Textures\\Water.bmp", nullptr, 0x200);
    // Flags are not part of the key: this request passes 0 and still gets the texture loaded with
    // 0x200, alpha 96.
    EXPECT_EQ(Get("textures\\water.bmp"), first);
    EXPECT_EQ(TextureManager::CachedCount(), 1);
    EXPECT_EQ(TexelAt(first, 0, 0, 0), 0x600000FFu);
    // Uncached loads stay out of the cache.
    Owned own{Load("Textures\\Water.bmp")};
    EXPECT_EQ(TextureManager::CachedCount(), 1);
    TextureManager::ReleaseAll();
    EXPECT_EQ(TextureManager::CachedCount(), 0);
    // Alpha 255 shows a new load with flags 0; comparing pointers would prove nothing, as a new
    // texture may reuse the old address. The extension stays in lower case because .BMP is
    // refused.
    IDirect3DTexture8* again = Get("TEXTURES\\WATER.bmp");
    EXPECT_EQ(TexelAt(again, 0, 0, 0), 0xFF0000FFu);
}

TEST_F(ResourcesTextureManager, LongNamesSharingAPrefixAreDifferentEntries) {
    std::string stem = "Textures";
    // The names reach 8 + 6 * 201 + 6 = 1220 characters and differ in one digit near the end, so a
    // comparison that stops early would mix them up. Folder names stay at 200 characters, as file
    // systems commonly allow 255 for one part.
    for (int i = 0; i < 6; ++i) stem += "\\" + std::string(200, char('a' + i));
    std::string nameA = stem + "\\1.bmp", nameB = stem + "\\2.bmp";
    ASSERT_GT(nameA.size(), 1100u);
    folder.Write(nameA, SolidBmp24(1, 1, 0xFF0000));
    folder.Write(nameB, SolidBmp24(1, 1, 0x0000FF));
    IDirect3DTexture8* a = Get(nameA.c_str());
    IDirect3DTexture8* b = Get(nameB.c_str());
    EXPECT_NE(a, b);
    EXPECT_EQ(TexelAt(b, 0, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(TextureManager::CachedCount(), 2);
}

TEST_F(ResourcesTextureManager, OptionsRedirectAndAddFlags) {
    folder.Write("Textures\\Desert.bmp", SolidBmp24(2, 2, 0));
    folder.Write("Textures\\x_a.bmp", SolidBmp24(2, 2, 0x505050));
    folder.Write("Textures\\Tree.bmp", SolidBmp24(2, 2, 0x101010));
    folder.Write("Textures\\Caller_a.bmp", SolidBmp24(2, 2, 0xFFFFFF));
    // After C++ escaping the file holds a doubled backslash in File, which reads back as one; the
    // section name is written with a single one.
    folder.Write("Textures\\Textures.ini",
                 "[Terrain]\nFile=Textures\\\\Desert.bmp\nAlphaColorKeyZero=TRUE\n"
                 "[Textures\\Tree.bmp]\nAlphaFile=x_a.bmp\nGrayMipMaps=false\n");
    IDirect3DTexture8* terrain = Get("Terrain");
    EXPECT_EQ(TexelAt(terrain, 0, 0, 0), 0x00000000u);  // black keyed out by the option
    EXPECT_EQ(Get("TERRAIN"), terrain);

    // AlphaFile is looked up in "Textures" and overrides the caller's name;
    // "false" removes nothing the caller asked for.
    IDirect3DTexture8* tree =
        Get("Textures\\Tree.bmp", "Textures\\Caller_a.bmp", AlphaColorKeyZero);
    // 0x50 is the byte from x_a.bmp; Caller_a.bmp would have given 0xFF.
    EXPECT_EQ(TexelAt(tree, 0, 1, 1), 0x50101010u);
    TextureRequest request =
        TextureOptions::Resolve("textures\\tree.bmp", nullptr, GrayMipMaps | MipMapAlpha60);
    // The path keeps the caller's spelling, though the section was matched without regard to case.
    EXPECT_EQ(request.path, "textures\\tree.bmp");
    EXPECT_EQ(request.alphaPath, "Textures\\x_a.bmp");
    EXPECT_EQ(request.flags, uint32_t(GrayMipMaps | MipMapAlpha60));
}

TEST_F(ResourcesTextureManager, FileOptionStaysInsideTheGameFolders) {
    folder.Write("Textures\\Textures.ini",
                 "[Up]\nFile=..\\\\secret.bmp\n[Root]\nFile=/etc/secret.bmp\n"
                 "[Drive]\nFile=C:\\\\secret.bmp\n[Sneaky]\nAlphaFile=..\\\\..\\\\x.bmp\n");
    EXPECT_EQ(ErrorOf([&] { Get("Up"); }),
              "text: TextureManager::Load: Couldn't open texture file: ..\\secret.bmp");
    EXPECT_EQ(ErrorOf([&] { Get("Root"); }),
              "text: TextureManager::Load: Couldn't open texture file: /etc/secret.bmp");
    EXPECT_EQ(ErrorOf([&] { Get("Drive"); }),
              "text: TextureManager::Load: Couldn't open texture file: C:\\secret.bmp");
    // Sneaky has no File and its own name does not end in .bmp, yet the alpha bitmap is what gets
    // reported. The AlphaFile value appears behind the Textures folder.
    EXPECT_EQ(
        ErrorOf([&] { Get("Sneaky"); }),
        "text: TextureManager::Load: Couldn't open alpha texture file: Textures\\..\\..\\x.bmp");
    EXPECT_EQ(TextureManager::CachedCount(), 0);
}

TEST_F(ResourcesTextureManager, FailedRequestsCacheNothing) {
    // A section name the options file does not give a file says so.
    EXPECT_EQ(
        ErrorOf([&] { Get("Terrain"); }),
        "text: TextureManager::Load: Unsupported file format: Terrain (Textures\\Textures.ini "
        "has no section [Terrain] with a File)");
    EXPECT_EQ(TextureManager::CachedCount(), 0);
}

TEST_F(ResourcesTextureManager, OptionsFileIsReadOnFirstUse) {
    std::filesystem::remove(folder.Root() / "Textures" / "Textures.ini");
    EXPECT_EQ(ErrorOf([&] { Get("Textures\\Any.bmp"); }),
              "text: IniLoader::IniLoader: couldn't open file Textures\\Textures.ini");
    // Once read, the options stay for the run.
    folder.Write("Textures\\Textures.ini", "[A]\nFile=Textures\\\\One.bmp\n");
    // The failed read was not remembered: this call tries again and finds the new file.
    EXPECT_EQ(TextureOptions::Resolve("A", nullptr, 0).path, "Textures\\One.bmp");
    folder.Write("Textures\\Textures.ini", "[A]\nFile=Textures\\\\Two.bmp\n");
    EXPECT_EQ(TextureOptions::Resolve("A", nullptr, 0).path, "Textures\\One.bmp");
}

// A 4 x 4 texture whose every texel is A, R, G, B = 200, 100, 50, 10.
IDirect3DTexture8* Darkenable(KorvexTest::DataFolder& folder, IDirect3DDevice8* device,
                              int side = 4) {
    folder.Write("Textures\\Ground.bmp", SolidBmp24(side, side, 0x64320A));
    // The empty palette does no harm, because an alpha bitmap is read by its stored byte. Load
    // gets a null alpha name and has to derive this one, so DeriveAlphaNames must be on.
    folder.Write("Textures\\Ground_alpha.bmp", Bmp8(side, side, {}, [](int, int) { return 200; }));
    return TextureManager::Load(device, "Textures\\Ground.bmp", nullptr, 0);
}

TEST_F(ResourcesTextureManager, BrightnessDarkensOneTexelAndTheLevelsAboveIt) {
    Owned tex{Darkenable(folder, gpu.Device())};
    // Subtracts 16 from all four channels, alpha included, and stops at 0: blue 10 becomes 0 and
    // does not wrap.
    TextureManager::Brightness(tex.t, 1, 1, -16);
    EXPECT_EQ(TexelAt(tex.t, 0, 1, 1), PackColor(184, 84, 34, 0));
    EXPECT_EQ(TexelAt(tex.t, 0, 0, 1), PackColor(200, 100, 50, 10));
    // Level 1: the mean of the changed block; level 2 the mean of level 1.
    EXPECT_EQ(TexelAt(tex.t, 1, 0, 0), PackColor(196, 96, 46, 7));
    EXPECT_EQ(TexelAt(tex.t, 1, 1, 0), PackColor(200, 100, 50, 10));
    // Level 1 has alpha (184 + 3 * 200) / 4 = 196 and blue (0 + 3 * 10) / 4 = 7. From these come
    // alpha (196 + 3 * 200) / 4 = 199 and blue (7 + 3 * 10) / 4 = 9, so truncation adds up along
    // the chain.
    EXPECT_EQ(TexelAt(tex.t, 2, 0, 0), PackColor(199, 99, 49, 9));
}

std::vector<uint32_t> AllTexels(IDirect3DTexture8* texture) {
    std::vector<uint32_t> texels;
    for (UINT L = 0; L < texture->GetLevelCount(); ++L) {
        UINT w, h;
        LevelSize(texture, L, w, h);
        for (UINT y = 0; y < h; ++y) {
            for (UINT x = 0; x < w; ++x) texels.push_back(TexelAt(texture, L, x, y));
        }
    }
    return texels;
}

TEST_F(ResourcesTextureManager, BrightnessOutsideChangesNothing) {
    Owned tex{Darkenable(folder, gpu.Device())};
    std::vector<uint32_t> before = AllTexels(tex.t);
    // Four points lie just past an edge each, and the last pair sits at the ends of the int range,
    // where careless arithmetic on the coordinates would overflow.
    for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 4}, {INT32_MIN, INT32_MAX}}) {
        TextureManager::Brightness(tex.t, x, y, -16);
    }
    EXPECT_EQ(AllTexels(tex.t), before);
}

TEST_F(ResourcesTextureManager, BrightnessAreaTouchesTheSquareInsideTheTexture) {
    Owned tex{Darkenable(folder, gpu.Device(), 8)};
    auto changed = [&] {
        // Counts texels that differ from the start colour, so one darkened twice still counts
        // once.
        int n = 0;
        for (UINT y = 0; y < 8; ++y) {
            for (UINT x = 0; x < 8; ++x)
                n += TexelAt(tex.t, 0, x, y) != PackColor(200, 100, 50, 10);
        }
        return n;
    };
    // Radius 2 gives 5 x 5 texels, columns and rows 2 to 6.
    TextureManager::BrightnessArea(tex.t, 4, 4, 2, -16);
    EXPECT_EQ(changed(), 25);
    // Clipped at the left and bottom edges, columns 0 to 2 and rows 5 to 7 remain, 9 texels.
    TextureManager::BrightnessArea(tex.t, 0, 7, 2, -16);
    EXPECT_EQ(changed(), 25 + 9 - 2);  // (2, 5) and (2, 6) lie in both squares
    TextureManager::BrightnessArea(tex.t, INT32_MAX, INT32_MAX, INT32_MAX, -16);
}

TEST_F(ResourcesTextureManager, BrightnessOnOddSizesStaysInsideEveryLevel) {
    Owned tex{Darkenable(folder, gpu.Device(), 3)};
    ASSERT_EQ(tex.t->GetLevelCount(), 2u);
    TextureManager::Brightness(tex.t, 2, 2, -16);  // no place in the 1 x 1 level
    EXPECT_EQ(TexelAt(tex.t, 1, 0, 0), PackColor(200, 100, 50, 10));
    TextureManager::Brightness(tex.t, 1, 1, -100);
    // Level 1 averages the block (0, 0) to (1, 1) and leaves out the third row and column: alpha
    // (100 + 3 * 200) / 4 = 175, red (0 + 3 * 100) / 4 = 75. The texel darkened first plays no
    // part.
    EXPECT_EQ(TexelAt(tex.t, 1, 0, 0), PackColor(175, 75, 37, 7));
}

TEST(ResourcesTextureFaults, CreateMipMapsHonoursThePitch) {
    // Rows are 7 texels apart for a width of 4, and the padding holds zeros, so a step of width *
    // 4 would read wrong values. The fake can live on the stack, since its Release merely counts
    // down.
    KorvexTest::FakeTexture tex(4, 2, 3);
    for (UINT x = 0; x < 4; ++x) {
        tex.Texel(0, x, 0) = 0xFF000000u | (x * 40);
        tex.Texel(0, x, 1) = 0xFF000000u | (x * 40 + 20);
    }
    CreateMipMaps(&tex, 0);
    EXPECT_EQ(tex.Texel(1, 0, 0), 0xFF00001Eu);  // (0 + 40 + 20 + 60) / 4
    EXPECT_EQ(tex.Texel(1, 1, 0), 0xFF00006Eu);
    // (30 + 110) / 2 = 70 = 0x46, as the 2 x 1 level has one row.
    EXPECT_EQ(tex.Texel(2, 0, 0), 0xFF000046u);
}

TEST(ResourcesTextureFaults, FailureTexts) {
    using Fake = KorvexTest::FakeTexture;
    struct Case {
        void (*setup)(Fake&);
        void (*run)(Fake&);
        const char* error;
    };
    auto mips = [](Fake& t) { CreateMipMaps(&t, 0); };
    auto bright = [](Fake& t) { TextureManager::Brightness(&t, 0, 0, -16); };
    auto update = [](Fake& t) { TextureManager::UpdateMipmaps(&t, 0, 0, 1, 2, 3, 4); };
    // The texts are compared to the letter, odd words included. They depend on the level too:
    // Brightness reports a failed lock of level 1 in other words than one of level 0.
    const Case cases[] = {
        {[](Fake& t) { t.failDescAt = 0; }, mips,
         "exception: D3D: Texture Manager: CreateMipMaps: Can't get description of Texture level "
         "0"},
        {[](Fake& t) { t.failLockAt = 0; }, mips,
         "exception: D3D: Texture Manager: CreateMipMaps: Can't lock Texture"},
        {[](Fake& t) { t.nullBitsAt = 0; }, mips,
         "exception: D3D: Texture Manager: CreateMipMaps: Texture lock returned nullpointer"},
        {[](Fake& t) { t.failUnlockAt = 0; }, mips,
         "exception: D3D: Texture Manager: CreateMipMaps: Can't unlock Texture"},
        {[](Fake& t) { t.failLockAt = 1; }, mips,
         "exception: D3D: Texture Manager: CreateMipMaps: Can't lock texture mipmap level"},
        {[](Fake& t) { t.nullBitsAt = 2; }, mips,
         "exception: D3D: Texture Manager: CreateMipMaps: Textureture mipmap level lock returned "
         "nullpointer"},
        {[](Fake& t) { t.failUnlockAt = 1; }, mips,
         "exception: D3D: Texture Manager: CreateMipMaps: Can't unlock texture mipmap level"},
        {[](Fake& t) { t.failDescAt = 0; }, bright,
         "text: TextureManager::Brightness: Can't get description of Texture level 0"},
        {[](Fake& t) { t.failLockAt = 0; }, bright,
         "text: TextureManager::Brightness can't lock texture"},
        {[](Fake& t) { t.failUnlockAt = 0; }, bright,
         "text: TextureManager::Brightness can't unlock texture"},
        {[](Fake& t) { t.failLockAt = 1; }, bright, "text: Tank::DrawTracks can't lock texture"},
        {[](Fake& t) { t.failDescAt = 0; }, update,
         "text: TextureManager::UpdateMipmaps: Can't get description of Texture level 0"},
        {[](Fake& t) { t.failUnlockAt = 2; }, update,
         "text: TextureManager::Brightness can't unlock texture"},
    };
    for (const Case& c : cases) {
        Fake tex(4, 4, 3);
        c.setup(tex);
        EXPECT_EQ(ErrorOf([&] { c.run(tex); }), c.error);
        // Nothing stays locked after an error.
        for (UINT L = 0; L < 3; ++L) {
            D3DLOCKED_RECT r;
            // The level told to fail its lock would refuse here as well, so it is left out.
            // Another level refuses just when the code under test left it locked.
            if (L != tex.failLockAt) {
                EXPECT_EQ(tex.LockRect(L, &r, nullptr, 0), D3D_OK) << c.error << " level " << L;
                // The result is ignored, since the level in failUnlockAt reports an error although
                // it does unlock.
                tex.UnlockRect(L);
            }
        }
    }
}

}  // namespace
}  // namespace I3D
