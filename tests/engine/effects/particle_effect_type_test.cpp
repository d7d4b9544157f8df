/*
 * Checks how INI text becomes a library of particle effect types looked up by ID. Each test feeds
 * literal text through the reader and inspects the resulting types: their values, the defaults
 * that fill gaps, what a repeated ID replaces, and how out-of-range numbers and long names are
 * limited.
 */
#include "engine/effects/particle_effect_type.h"

#include <gtest/gtest.h>

namespace I3D {
namespace {

ParticleEffectLibrary Read(const char* text) {
    ParticleEffectLibrary library;
    library.Read(IniLoader::FromText(text));
    return library;
}

TEST(ParticleEffectTypeTest, ReadsEveryKey) {
    ParticleEffectLibrary lib = Read(
        "[smoke]\nID=2\nTexture=\"smoke.bmp\"\nXFrames=4\nYFrames=2\nLightFunction=3\n"
        "SizeFunction=5\nLifeTime=2.5\nSize=3\nRotation=0.5\nShake=0.1\nMovementY=4\n"
        "RotationDirRandom=TRUE\nRotationStartRandom=true\nRandomizeOffset=true\n");
    const ParticleEffectType& t = lib.Get(2);
    EXPECT_STREQ(t.texturePath.c_str(), "Textures\\smoke.bmp");
    EXPECT_EQ(t.xFrames, 4);
    EXPECT_EQ(t.yFrames, 2);
    EXPECT_EQ(t.FrameCount(), 8);
    EXPECT_EQ(t.lightFunction, 3);
    EXPECT_EQ(t.sizeFunction, 5);
    EXPECT_EQ(t.lifeTime, 2.5f);
    EXPECT_EQ(t.size, 3.0f);
    EXPECT_EQ(t.rotation, 0.5f);
    EXPECT_EQ(t.shake, 0.1f);
    EXPECT_EQ(t.movement.y, 4.0f);
    // Upper-case TRUE is accepted for this key, while RandomizeOffset takes only the lower-case
    // word.
    EXPECT_TRUE(t.rotationDirRandom);
    EXPECT_TRUE(t.rotationStartRandom);
    EXPECT_TRUE(t.randomizeOffset);
    // Reading loads no texture; the index stays 0 until a renderer assigns one.
    EXPECT_EQ(t.textureIndex, 0);
}

TEST(ParticleEffectTypeTest, RandomizeOffsetNeedsExactlyLowerCaseTrue) {
    struct Case {
        const char* value;
        bool expected;
    } cases[] = {{"true", true}, {"True", false}, {"TRUE", false}, {"true ", true}, {"1", false}};
    for (const Case& c : cases) {
        ParticleEffectLibrary lib =
            Read((std::string("[a]\nID=0\nRandomizeOffset=") + c.value + "\n").c_str());
        EXPECT_EQ(lib.Get(0).randomizeOffset, c.expected) << '"' << c.value << '"';
    }
}

TEST(ParticleEffectTypeTest, GapsHoldTheDefaultTypeAndIdsCarryOver) {
    ParticleEffectLibrary lib =
        Read("[a]\nID=2\nLifeTime=4\n[b]\nID=7\n[c]\nLifeTime=9\nTexture=x.bmp\n");
    // The count is the highest ID plus one, 7 + 1, gaps included.
    EXPECT_EQ(lib.Count(), 8);
    for (int id : {0, 1, 3, 4, 5, 6}) {
        const ParticleEffectType& t = lib.Get(id);
        EXPECT_FALSE(lib.IsDefined(id));
        EXPECT_STREQ(t.texturePath.c_str(), "");
        EXPECT_EQ(t.FrameCount(), 1);
        EXPECT_EQ(t.lifeTime, 1.0f);
    }
    // [c] has no ID, so it takes 7 from [b] and replaces that type.
    EXPECT_EQ(lib.Get(7).lifeTime, 9.0f);
    EXPECT_EQ(lib.Get(2).lifeTime, 4.0f);
}

TEST(ParticleEffectTypeTest, LaterGroupWithSameIdReplacesInPlace) {
    ParticleEffectLibrary lib = Read("[one]\nID=3\nSize=2\n[two]\nID=3\nShake=1\n");
    const ParticleEffectType& held = lib.Get(3);
    // The second group replaces the whole type instead of merging into it, so the size of 2 falls
    // back to the default 1.
    EXPECT_EQ(held.size, 1.0f);
    EXPECT_EQ(held.shake, 1.0f);
    lib.Read(IniLoader::FromText("[three]\nID=3\nSize=5\n[far]\nID=40\n"));
    // Growing the library to ID 40 must not move existing types, or references held across a read
    // would dangle.
    EXPECT_EQ(&lib.Get(3), &held);
    EXPECT_EQ(held.size, 5.0f);
}

TEST(ParticleEffectTypeTest, BadFrameGridsAndIdsAreSafe) {
    ParticleEffectLibrary lib = Read(
        "[zero]\nID=1\nXFrames=0\nYFrames=-3\n[big]\nID=2\nXFrames=100000\nYFrames=100000\n"
        "[neg]\nID=-5\nSize=9\n");
    EXPECT_EQ(lib.Get(1).xFrames, 1);
    EXPECT_EQ(lib.Get(1).yFrames, 1);
    // 100000 * 100000 does not fit in 32 bits, so the product is capped instead of overflowing.
    EXPECT_EQ(lib.Get(2).FrameCount(), INT32_MAX);
    EXPECT_EQ(lib.Types().DefinedCount(), 2);
    EXPECT_EQ(&lib.Get(-5), &lib.Types().Default());
    EXPECT_EQ(lib.Count(), 3);
}

TEST(ParticleEffectTypeTest, TextureQuotesAndLongNames) {
    ParticleEffectLibrary lib = Read("[a]\nID=0\nTexture=fire.bmp\"\n[b]\nID=1\nTexture=\n");
    EXPECT_STREQ(lib.Get(0).texturePath.c_str(), "Textures\\fire.bmp");
    // An empty value still gets the folder prefix, whereas a type without the key has an empty
    // path.
    EXPECT_STREQ(lib.Get(1).texturePath.c_str(), "Textures\\");

    // The prefix has 9 characters, so 9 + 1015 = 1024, one more than the path keeps.
    std::string name(1015, 'n');
    ParticleEffectLibrary longLib = Read(("[a]\nID=0\nTexture=" + name + "\n").c_str());
    EXPECT_EQ(longLib.Get(0).texturePath.size(), 1023u);
}

}  // namespace
}  // namespace I3D
