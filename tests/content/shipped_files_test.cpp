// Every shipped file loads through the game's own readers, as the game
// loads it from its run folder: missions, libraries, menus, textures with
// their alpha images, models and sounds, and the references between them
// resolve.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "content/support/pack_files.h"
#include "engine/core/data_path.h"
#include "engine/core/ini_loader.h"
#include "engine/effects/particle_effect_type.h"
#include "engine/platform/audio/wav_file.h"
#include "engine/resources/model.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "game/missions/decal_library.h"
#include "game/missions/mission_lib.h"
#include "game/units/projectile_library.h"
#include "game/units/tank_library.h"

namespace {

using ContentTest::FilesUnder;
using ContentTest::RunDir;
using ContentTest::WorkingDirectory;

// Each test runs inside the run folder, because the readers are given relative paths such as
// "Missions" and "Textures\\".
class ShippedFiles : public ::testing::Test {
  protected:
    WorkingDirectory here_{RunDir()};
};

TEST_F(ShippedFiles, MissionsLoadThroughTheMissionLibrary) {
    // Declared before the mission library that points to it, so it is destroyed after it.
    IGAME::DecalLibrary decals;
    IGAME::MissionLib lib;
    lib.SetDecalLibrary(&decals);
    ASSERT_NO_THROW(lib.Create("Missions"));
    EXPECT_EQ(lib.missions.Count(), 8);
    // A negative number would mean that the campaign's first mission is not in the library.
    EXPECT_GE(lib.GetMissionNum(lib.firstMissionPA.c_str()), 0);
    EXPECT_GE(lib.GetMissionNum(lib.firstMissionIS.c_str()), 0);
}

TEST_F(ShippedFiles, LibrariesLoadAndReferToWhatExists) {
    IGAME::TankLibrary tanks;
    IGAME::ProjectileLibrary projectiles;
    I3D::ParticleEffectLibrary effects;
    IGAME::DecalLibrary decals;
    ASSERT_NO_THROW(tanks.Load());
    ASSERT_NO_THROW(projectiles.Load());
    ASSERT_NO_THROW(effects.Load());
    ASSERT_NO_THROW(decals.EnsureLoaded());
    int typeCount = 0;
    // Unit ids have wide gaps, so the whole range is tried and the undefined ones are skipped. The
    // count after the loop notices a type that is missing or was added.
    for (int id = 0; id < 4000; ++id) {
        if (!tanks.IsDefined(id)) continue;
        ++typeCount;
        const IGAME::TankType& t = tanks.Get(id);
        SCOPED_TRACE(t.name.c_str());
        EXPECT_TRUE(projectiles.IsDefined(t.projectile));
        // Zero stands for no effect, here and in the projectiles' effect ids below.
        if (t.dustPfx) {
            EXPECT_TRUE(effects.IsDefined(t.dustPfx));
        }
        EXPECT_TRUE(I3D::DataFileExists(t.model.c_str())) << t.model.c_str();
        if (t.hasTurret) {
            EXPECT_TRUE(I3D::DataFileExists(t.turretModel.c_str()));
        }
        EXPECT_TRUE(I3D::DataFileExists(t.explodeSound.c_str())) << t.explodeSound.c_str();
    }
    EXPECT_EQ(typeCount, 20);
    for (int id = 0; id < projectiles.Count(); ++id) {
        if (!projectiles.IsDefined(id)) continue;
        const IGAME::ProjectileType& p = projectiles.Get(id);
        SCOPED_TRACE(id);
        for (int pfx :
             {p.hitPfx, p.groundHitPfx, p.waterHitPfx, p.launchPfx, p.splitPfx, p.trailPfx})
            if (pfx) {
                EXPECT_TRUE(effects.IsDefined(pfx)) << pfx;
            }
        if (p.split) {
            // An assertion, because the next line fetches that projectile.
            ASSERT_TRUE(projectiles.IsDefined(p.splitId));
            // The parts of a split projectile must not split again, which keeps the splitting to
            // one level.
            EXPECT_FALSE(projectiles.Get(p.splitId).split);
        }
        // A projectile may do without a model, but not without a launch sound.
        if (p.model.c_str()[0]) {
            EXPECT_TRUE(I3D::DataFileExists(p.model.c_str()));
        }
        EXPECT_TRUE(I3D::DataFileExists(p.launchSound.c_str())) << p.launchSound.c_str();
    }
    EXPECT_TRUE(effects.IsDefined(2)) << "the viewer's effect";
    for (int id = 0; id < effects.Count(); ++id)
        if (effects.IsDefined(id)) {
            EXPECT_TRUE(I3D::DataFileExists(effects.Get(id).texturePath.c_str())) << id;
        }
    // Covers ids 0 to 3, the only ones the missions may use according to the mission coverage
    // test.
    for (int i = 0; i < 4; ++i) {
        const std::string texture = std::string("Textures\\") + decals.Bind(i).texture.c_str();
        EXPECT_TRUE(I3D::DataFileExists(texture)) << texture;
    }
}

TEST_F(ShippedFiles, MenusLoadThroughTheIniReader) {
    const auto menus = FilesUnder(RunDir() / "Menus", ".ini");
    EXPECT_EQ(menus.size(), 7u);
    for (const auto& menu : menus) {
        const std::string path = "Menus\\" + menu.string();
        // More than one group is asked for, as a menu with nothing but its Properties group would
        // show no entries.
        ASSERT_NO_THROW({
            const IniLoader ini(path.c_str());
            EXPECT_GT(ini.GetGroupCount(), 1) << path;
        });
    }
}

// The textures that callers load with an explicit alpha image.
const char* ExplicitAlpha(const std::string& name) {
    // Names are compared exactly, including case. For any other texture the null result is passed
    // on as no explicit alpha image.
    if (name == "Mainmenu1.bmp") return "Textures\\Mainmenu1_Alpha.bmp";
    if (name == "trees.bmp") return "Textures\\trees_alpha.bmp";
    if (name == "olivetree.bmp") return "Textures\\olivetree_alpha.bmp";
    return nullptr;
}

// Level 0 holds the file's colours: row 0 of the texture is the file's last
// row (bottom-up storage), channels B, G, R.
void ExpectTexelsMatchTheFile(IDirect3DTexture8* texture, const std::filesystem::path& file) {
    // The file is read as an uncompressed 24-bit bitmap with a positive height. The header holds
    // little-endian numbers: the offset of the pixels at byte 10, the width at 18 and the height
    // at 22.
    const std::string bmp = ContentTest::ReadBytes(file);
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 |
               uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 3])) << 24;
    };
    const uint32_t offset = u32(10), width = u32(18), height = u32(22);
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of colour and a
    // row of 16.
    const uint32_t row = (width * 3 + 3) & ~3u;
    D3DLOCKED_RECT rect;
    ASSERT_EQ(texture->LockRect(0, &rect, nullptr, 0), D3D_OK);
    // Samples a grid of every 13th row and 11th column instead of comparing each texel.
    for (uint32_t y = 0; y < height; y += 13)
        for (uint32_t x = 0; x < width; x += 11) {
            // Rows are taken in reverse: with a height of 64, texture row 0 is read from stored
            // row 63.
            const size_t at = offset + size_t(height - 1 - y) * row + size_t(x) * 3;
            const uint32_t rgb = uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 |
                                 uint32_t(uint8_t(bmp[at + 2])) << 16;
            const uint32_t texel = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(rect.pBits) + size_t(y) * size_t(rect.Pitch))[x];
            // The top byte is masked out, as alpha does not come from this file's colours.
            if ((texel & 0xFFFFFFu) != rgb) {
                ADD_FAILURE() << file.filename().string() << " texel " << x << ", " << y;
                // The early return has to unlock the texture as well. One failure per texture is
                // enough, so the rest is not compared.
                texture->UnlockRect(0);
                return;
            }
        }
    texture->UnlockRect(0);
}

TEST_F(ShippedFiles, TexturesLoadThroughTheTextureManager) {
    ContentTest::HeadlessGpu gpu;
    int loaded = 0;
    for (const auto& file : FilesUnder(RunDir() / "Textures", ".bmp")) {
        const std::string name = file.string();
        // Alpha images are loaded along with the texture they belong to, not as textures of their
        // own.
        if (name.find("_alpha") != std::string::npos || name.find("_Alpha") != std::string::npos)
            continue;
        const std::string path = "Textures\\" + name;
        // Stays null if Load throws, so the assertion below ends the test before the pointer is
        // used.
        IDirect3DTexture8* texture = nullptr;
        EXPECT_NO_THROW(texture = I3D::TextureManager::Load(gpu.Context().device, path.c_str(),
                                                            ExplicitAlpha(name), 0))
            << path;
        ASSERT_NE(texture, nullptr) << path;
        ExpectTexelsMatchTheFile(texture, RunDir() / "Textures" / file);
        // Gives back the reference that Load handed out.
        texture->Release();
        ++loaded;
    }
    // Guards against a folder that is empty or mostly missing, where the loop would check little
    // or nothing.
    EXPECT_GT(loaded, 40);
    // The quad tree's fallback texture exists only through the options file.
    I3D::TextureOptions::Forget();
    EXPECT_EQ(I3D::TextureOptions::Resolve("Terrain", nullptr, 0).path, "Textures\\Desert.bmp");
    EXPECT_NE(I3D::TextureManager::GetTexture(gpu.Context(), "Terrain", nullptr, 0), nullptr);
    // The cached textures have to go while the device of this test still exists.
    I3D::TextureManager::ReleaseAll();
    I3D::TextureOptions::Forget();
}

// Signed volume from the normals the reader computed: positive exactly when
// the faces of the closed solids point outward.
double OutwardVolume(const I3D::Model& model) {
    // Each triangle adds its area times the distance of its plane from the origin, divided by 3,
    // which is the volume of the pyramid between them. A cube of side 2 around the origin has six
    // faces of area 4 at distance 1: 6 * 4 * 1 / 3 = 8, and -8 with its normals turned inward.
    const auto& v = model.Vertices();
    const auto& idx = model.Indices();
    double volume = 0;
    for (int32_t t = 0; t + 2 < idx.Count(); t += 3) {
        const I3D::ModelVertex& a = v[idx[t]];
        const I3D::ModelVertex& b = v[idx[t + 1]];
        const I3D::ModelVertex& c = v[idx[t + 2]];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
        const double cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
        // The length of the cross product is twice the triangle's area, hence the factor 0.5
        // below.
        const double area2 = std::sqrt(cx * cx + cy * cy + cz * cz);
        const double mx = (a.x + b.x + c.x) / 3, my = (a.y + b.y + c.y) / 3,
                     mz = (a.z + b.z + c.z) / 3;
        // The normal of the first corner stands for the whole triangle, and only the sign of the
        // sum matters to the test.
        volume += area2 * 0.5 * (mx * a.nx + my * a.ny + mz * a.nz) / 3;
    }
    return volume;
}

TEST_F(ShippedFiles, ModelsLoadWithOutwardFacesAndExistingTextures) {
    ContentTest::HeadlessGpu gpu;
    // These models are not closed solids, so a volume says nothing about the direction of their
    // faces.
    const std::set<std::string> open{"tree1.x", "palm1.x", "palm2.x", "olivetree.x"};
    const auto files = FilesUnder(RunDir() / "Models");
    EXPECT_EQ(files.size(), 40u);
    for (const auto& file : files) {
        const std::string name = file.string(), path = "Models\\" + name;
        SCOPED_TRACE(path);
        I3D::Model model;
        ASSERT_NO_THROW(model.Create(gpu.Context(), path.c_str()));
        EXPECT_GT(model.Indices().Count(), 0);
        // An untextured model is accepted under one name only, so a texture name lost from any
        // other model is noticed.
        if (model.textureName.c_str()[0]) {
            EXPECT_TRUE(I3D::DataFileExists(std::string("Textures\\") + model.textureName.c_str()));
        } else
            EXPECT_EQ(name, "Earth_medium.x") << "only the wire globe goes untextured";
        if (!open.count(name)) {
            EXPECT_GT(OutwardVolume(model), 0);
        }
    }
}

// Projectiles leave from the muzzle: the front end of the turret model's
// barrel, at the height the unit library gives.
TEST_F(ShippedFiles, MuzzlesSitAtTheBarrelTips) {
    ContentTest::HeadlessGpu gpu;
    IGAME::TankLibrary tanks;
    tanks.Load();
    for (int id = 0; id < 4000; ++id) {
        // Types without a turret have no barrel to measure.
        if (!tanks.IsDefined(id) || !tanks.Get(id).hasTurret) continue;
        const IGAME::TankType& t = tanks.Get(id);
        SCOPED_TRACE(t.name.c_str());
        I3D::Model turret;
        turret.Create(gpu.Context(), t.turretModel.c_str());
        // The barrel points along +z, so the greatest z of any vertex is its tip.
        float front = -1e9f;
        for (int32_t i = 0; i < turret.Vertices().Count(); ++i)
            front = std::max(front, turret.Vertices()[i].z);
        // Allows the spawn point to lie slightly before or behind the tip.
        EXPECT_NEAR(t.projectileSpawnPos.z, front, 0.45f);
        // The tip's z alone says nothing of its height. At least one vertex within 0.5 of the
        // front must also lie near the spawn point in height and sideways, otherwise shots would
        // start beside the barrel.
        bool atHeight = false;
        for (int32_t i = 0; i < turret.Vertices().Count(); ++i) {
            const I3D::ModelVertex& v = turret.Vertices()[i];
            atHeight |= v.z > front - 0.5f && std::fabs(v.y - t.projectileSpawnPos.y) < 0.35f &&
                        std::fabs(v.x - t.projectileSpawnPos.x) < 0.6f;
        }
        EXPECT_TRUE(atHeight);
    }
}

TEST_F(ShippedFiles, SoundsAndMusicLoadThroughTheWaveReader) {
    int count = 0;
    for (const char* folder : {"Sounds", "Music"})
        for (const auto& file : FilesUnder(RunDir() / folder, ".wav")) {
            const std::string path = std::string(folder) + "\\" + file.string();
            I3D::WavChunks chunks;
            ASSERT_NO_THROW(chunks = I3D::ReadWavChunks(I3D::ReadDataFile(path), path)) << path;
            // Format tag 1 is plain uncompressed PCM.
            EXPECT_EQ(chunks.format.wFormatTag, 1) << path;
            EXPECT_EQ(chunks.format.nSamplesPerSec, 22050u) << path;
            EXPECT_GT(chunks.dataSize, 0u) << path;
            ++count;
        }
    // Counts both folders together, so a missing folder or sound fails even though the loop had
    // nothing to complain about.
    EXPECT_EQ(count, 13);
}

}  // namespace
