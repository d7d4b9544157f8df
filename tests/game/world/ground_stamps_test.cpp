/*
 * Checks where airfield and decal pictures land on the ground, in which order they are painted,
 * and when they are loaded and released. RecordingScene takes the place of a real scene: loading a
 * picture appends its path to a list and returns the place in that list as a handle, and painting
 * or releasing turns the handle back into the path. The tests therefore compare plain lists of
 * names. The placement tests need no scene at all, while the world test drives the same recorder
 * through World and the process-wide GroundStamps.
 */
#include "game/world/ground_stamps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/exceptions.h"
#include "game/world/world_scene.h"
#include "tests/game/world/support/world_fixture.h"

namespace {

using IGAME::GroundStamps;
using IGAME::StampPlacement;

// Records what the ground was painted with; textures are numbered handles.
class RecordingScene : public IGAME::EmptyWorldScene {
  public:
    // A rebuild of all mipmaps is kept in the same list as the stamps, under the name "mipmaps",
    // so that its place among them can be checked.
    struct Stamp {
        std::string texture;
        StampPlacement at;
        bool rebuild;
    };

    void AddTexture(float cx, float cz, float ou, float ov, float ew, float eh,
                    IDirect3DTexture8* source, bool rebuildMipMaps) override {
        // The six numbers fill StampPlacement by position, so they must stay in the order of its
        // members.
        stamps.push_back({NameOf(source), {cx, cz, ou, ov, ew, eh}, rebuildMipMaps});
    }
    void RebuildPatchMipMaps() override { stamps.push_back({"mipmaps", {}, true}); }
    IDirect3DTexture8* LoadStampTexture(const char* path) override {
        // Two kinds of path fail: one containing "missing", and the bare directory that is left
        // when a decal has no picture name.
        if (std::string(path).find("missing") != std::string::npos ||
            std::string(path) == "Textures\\")
            throw IEX::TextException(std::string("TextureManager::Load: cannot open ") + path);
        loads.push_back(path);
        // The handle is the list's size after the append, so the first picture gets 1 and none is
        // null. It is a number in pointer form and must not be dereferenced.
        return reinterpret_cast<IDirect3DTexture8*>(loads.size());
    }
    void ReleaseTexture(IDirect3DTexture8* texture) override {
        released.push_back(NameOf(texture));
    }
    uint64_t DeviceGeneration() override { return generation; }

    std::string NameOf(IDirect3DTexture8* texture) const {
        size_t i = reinterpret_cast<size_t>(texture);
        // Null and handles beyond the list give "?" instead of reading outside it.
        return i >= 1 && i <= loads.size() ? loads[i - 1] : "?";
    }

    std::vector<Stamp> stamps;
    std::vector<std::string> loads, released;
    // A test raises this to make the scene look as if its device had been replaced.
    uint64_t generation = 1;
};

IGAME::DecalType DecalType(const char* texture, float centre) {
    IGAME::DecalType t;
    t.texture = texture;
    t.centerX = t.centerZ = centre;
    return t;
}

TEST(GroundStampPlacement, FollowsTheDecalsBoundsAndCentre) {
    IGAME::DecalType t = DecalType("crater.bmp", 128);
    StampPlacement p = GroundStamps::DecalPlacement(t, 40, -60);
    // The corner is the position less the centre: 40 - 128 = -88 and -60 - 128 = -188. The helper
    // sets no bounds, so the extents of 256 come from DecalType's defaults.
    EXPECT_EQ(p.cornerX, 40 - 128);
    EXPECT_EQ(p.cornerZ, -60 - 128);
    EXPECT_EQ(p.offsetU, 0);
    EXPECT_EQ(p.offsetV, 0);
    EXPECT_EQ(p.extentW, 256);
    EXPECT_EQ(p.extentH, 256);

    IGAME::DecalType moved = t;
    moved.bounds4X = 1000;
    moved.bounds4Z = -3;
    StampPlacement q = GroundStamps::DecalPlacement(moved, 40, -60);
    EXPECT_EQ(q.extentW, p.extentW) << "the fourth point changes nothing";
    EXPECT_EQ(q.cornerX, p.cornerX);

    IGAME::DecalType small = DecalType("spot.bmp", 10);
    // The extents span these three points: x runs from 0 to 20 and z from 0 to 30.
    small.bounds1X = 0, small.bounds2X = 20, small.bounds3X = 5;
    small.bounds1Z = 0, small.bounds2Z = 0, small.bounds3Z = 30;
    StampPlacement s = GroundStamps::DecalPlacement(small, 0, 0);
    EXPECT_EQ(s.extentW, 20);
    EXPECT_EQ(s.extentH, 30);
    EXPECT_EQ(s.offsetU, 0);
    EXPECT_EQ(s.offsetV, -5);

    // The airfield's corner lies half its extent back from its position: 256 / 2 = 128 and 86 / 2
    // = 43.
    StampPlacement a = GroundStamps::AirfieldPlacement(0, 0);
    EXPECT_EQ(a.cornerX, -128);
    EXPECT_EQ(a.cornerZ, -43);
    EXPECT_EQ(a.extentW, 256);
    EXPECT_EQ(a.extentH, 86);
}

class GroundStampOrder : public testing::Test {
  protected:
    GroundStampOrder() {
        type = DecalType("crater.bmp", 128);
        decal.type = &type;
        decal.posX = 10;
        airfield.posX = 0;
        airfields.Append(&airfield);
        decals.Append(&decal);
    }
    ~GroundStampOrder() override {
        // The pictures go back while the scene still exists, since members are destroyed only
        // after this body.
        stamps.Release(scene);
        decal.texture = nullptr;  // the recording scene's pictures are only names
    }

    std::vector<std::string> Order() const {
        std::vector<std::string> order;
        // A "+" marks a stamp that rebuilt the mipmaps itself.
        for (const auto& s : scene.stamps) order.push_back(s.texture + (s.rebuild ? "+" : ""));
        return order;
    }

    RecordingScene scene;
    GroundStamps stamps;
    IGAME::DecalType type;
    IGAME::MissionDecal decal;
    IGAME::MissionAirfield airfield;
    I3D::GrowableArray<IGAME::MissionAirfield*> airfields;
    I3D::GrowableArray<IGAME::MissionDecal*> decals;
};

TEST_F(GroundStampOrder, ANewWorldPutsAirfieldsOverDecalsAndAResetTheOtherWayRound) {
    // A new world paints without touching the mipmaps and rebuilds them once at the end, whereas
    // the restamp below has each stamp rebuild its own.
    stamps.Stamp(scene, airfields, decals);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Textures\\crater.bmp", "Textures\\Airfield.bmp",
                                                 "mipmaps+"}));
    scene.stamps.clear();
    stamps.Restamp(scene, airfields, decals);
    EXPECT_EQ(Order(),
              (std::vector<std::string>{"Textures\\Airfield.bmp+", "Textures\\crater.bmp+"}));
    EXPECT_EQ(scene.loads.size(), 2u) << "pictures already loaded are reused";
}

TEST_F(GroundStampOrder, ANewDeviceGetsFreshPictures) {
    stamps.Stamp(scene, airfields, decals);
    // Handles from generation 1 are useless to the new device, so both pictures are released and
    // loaded again, making 2 + 2 loads.
    scene.generation = 2;
    stamps.Restamp(scene, airfields, decals);
    EXPECT_EQ(scene.loads.size(), 4u);
    EXPECT_EQ(scene.released,
              (std::vector<std::string>{"Textures\\Airfield.bmp", "Textures\\crater.bmp"}));
}

TEST_F(GroundStampOrder, APictureThatCannotBeLoadedEndsTheStamp) {
    IGAME::DecalType missing = DecalType("missing.bmp", 0);
    decal.type = &missing;
    EXPECT_THROW(stamps.Stamp(scene, airfields, decals), IEX::TextException);
    decal.type = nullptr;  // unbound: the default entry's empty name
    try {
        stamps.Stamp(scene, airfields, decals);
        // Without this, a Stamp that threw nothing would pass unnoticed.
        FAIL();
    } catch (const IEX::TextException& e) {
        // The loader's text, then the decal and why it has no picture.
        EXPECT_STREQ(e.Text(),
                     "TextureManager::Load: cannot open Textures\\ (decal : id 0, which names no "
                     "entry of Libs\\Decals.ini with a Texture)");
    }
}

TEST(GroundStampWorld, CreateStampsAndAResetRestamps) {
    RecordingScene scene;
    korvex_test::WorldFixture w;
    w.world = std::make_unique<IGAME::World>(&scene);
    w.CreateMission();
    ASSERT_EQ(scene.stamps.size(), 2u);
    EXPECT_EQ(scene.stamps[0].at.cornerX, 300 - 128);
    EXPECT_EQ(scene.stamps[1].texture, "mipmaps");
    w.world->Init3D(true);
    ASSERT_EQ(scene.stamps.size(), 3u);
    EXPECT_TRUE(scene.stamps[2].rebuild);
    w.world.reset();
    // The process-wide stamps outlive this local scene, so they must give up its pictures before
    // it goes out of scope.
    GroundStamps::Process().Release(scene);
}

}  // namespace

namespace {

TEST(GroundStampWorld, PicturesAtNoRealPointAreLoadedButNotStamped) {
    RecordingScene scene;
    GroundStamps stamps;
    IGAME::MissionAirfield far, lost;
    far.posX = 1e30f;
    lost.posZ = NAN;
    I3D::GrowableArray<IGAME::MissionAirfield*> airfields;
    airfields.Append(&far);
    airfields.Append(&lost);
    stamps.Stamp(scene, airfields, {});
    ASSERT_EQ(scene.stamps.size(), 1u);
    EXPECT_EQ(scene.stamps[0].texture, "mipmaps");
    // Both airfields share one picture, so a single load serves the two of them.
    EXPECT_EQ(scene.loads.size(), 1u) << "a missing airfield picture still fails as usual";
    stamps.Release(scene);
}

}  // namespace
