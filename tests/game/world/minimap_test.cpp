/*
 * Checks the minimap by drawing into pictures held in memory, then reading single texels or
 * counting a colour. The fixture gives the map level, dry ground 2048 units wide, so in a 256
 * texel picture one texel stands for 8 units and the world origin falls on (128, 128). Markers go
 * in by pointer, ProcessTexture draws them, and the picture shows what was set. The last test
 * draws nothing: it runs the map's object list beside a GrowableArray and compares the two.
 */
#include "game/world/minimap.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/exceptions.h"
#include "tests/game/world/support/flat_terrain.h"

namespace {

using IGAME::Minimap;
using IGAME::TexelView;

// A picture with a wider pitch than its width, so row arithmetic shows.
struct Picture {
    Picture(int w, int h) : w(w), h(h), words(size_t(w + 3) * h, 0) {}
    TexelView View() { return {reinterpret_cast<uint8_t*>(words.data()), (w + 3) * 4, w, h}; }
    uint32_t At(int c, int r) const { return words[size_t(r) * (w + 3) + c]; }
    int Count(uint32_t colour) const {
        int n = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) n += At(c, r) == colour;
        return n;
    }
    int w, h;
    std::vector<uint32_t> words;
};

struct Marker : IGAME::MinimapObject {
    Marker(float x, float z, int side, int kind, bool highlight = false)
        : x(x), z(z), side(side), kind(kind), highlight(highlight) {}
    I3D::Vector2 GetPos2D() override {
        if (throws) throw 42;
        return {x, z};
    }
    int GetSide() override { return side; }
    int GetObjectKind() override { return kind; }
    bool IsHighlighted() override { return highlight; }
    float x, z;
    int side, kind;
    bool highlight;
    bool throws = false;
};

class MinimapTest : public testing::Test {
  protected:
    MinimapTest() : terrain(0) {
        map.Create(&terrain);
        // The camera arrow far off the map, out of the way.
        map.SetView(0, 1e7f, 1e7f);
    }
    // Declared before the map, which is given its address, so that it is built first and destroyed
    // last.
    FlatTerrain terrain;
    Minimap map;
};

TEST_F(MinimapTest, UnitsAreSquaresInTheirSidesColour) {
    struct Case {
        int side, kind;
        uint32_t colour;
        int texels;
    };
    // Kind 1 gives a 3 by 3 square and kind 2 a 5 by 5 one, hence 9 and 25 texels. Side 7 is black
    // with full alpha, which still differs from the cleared 0.
    for (const Case& c : {Case{2, 1, 0xFF0000FFu, 9}, Case{3, 2, 0xFFFF0000u, 25},
                          Case{7, 1, 0xFF000000u, 9}, Case{0, 1, 0xFFFFFFFFu, 9}}) {
        Picture picture(256, 256);
        Marker unit(0, 0, c.side, c.kind);
        map.ClearObjects();
        map.AddObject(&unit);
        map.ProcessTexture(picture.View(), 0);
        EXPECT_EQ(picture.Count(c.colour), c.texels) << c.side;
        EXPECT_EQ(picture.At(128, 128), c.colour);
    }
}

TEST_F(MinimapTest, TheMapIsMirroredInX) {
    Picture picture(256, 256);
    // The column is 128 - 1000 / 8 = 3 and the row 128 - 1000 / 8 = 3, the first from the mirrored
    // x, the second from the negative z.
    Marker east(1000, -1000, 1, 1);
    map.AddObject(&east);
    map.ProcessTexture(picture.View(), 0);
    EXPECT_EQ(picture.At(3, 3), 0xFF00FF00u) << "+x is column 0, -z is row 0";
}

TEST_F(MinimapTest, UnitsAtTheEdgeKeepOnlyTheirTexelsInside) {
    Picture picture(256, 256);
    // x = 1024 puts the centre of half on column 0, so one of its three columns falls off and 2 *
    // 3 = 6 texels stay. The marker at NaN and 1e30 must add nothing, although it is highlighted
    // and would bring a ring in the same colour.
    Marker half(1024, 0, 1, 1), outside(5000, 0, 1, 1), wild(NAN, 1e30f, 1, 1, true);
    map.AddObject(&half);
    map.AddObject(&outside);
    map.AddObject(&wild);
    map.ProcessTexture(picture.View(), 0);
    EXPECT_EQ(picture.Count(0xFF00FF00u), 6);
}

TEST_F(MinimapTest, HighlightsPulseFromFiveToNineteen) {
    struct Case {
        float now;
        int radius;
    };
    // The radius grows by one each fifth of a second through 15 sizes: at 2.8 s, 14 steps give 5 +
    // 14 = 19, and at 3.0 s the fifteenth wraps round to 5. Two texels beyond the radius must
    // still be clear, which limits the stroke's width.
    for (const Case& c : {Case{0, 5}, Case{0.2f, 6}, Case{2.8f, 19}, Case{3.0f, 5}}) {
        Picture picture(256, 256);
        Marker unit(0, 0, 2, 1, true);
        map.ClearObjects();
        map.AddObject(&unit);
        map.ProcessTexture(picture.View(), c.now);
        EXPECT_EQ(picture.At(128, 128 - c.radius), 0xFF0000FFu) << c.now;
        EXPECT_EQ(picture.At(128, 128 - c.radius - 2), 0u) << c.now;
    }
}

TEST_F(MinimapTest, ObjectErrorsNameTheStep) {
    Picture picture(16, 16);
    Marker broken(0, 0, 1, 1);
    broken.throws = true;
    map.AddObject(&broken);
    try {
        map.ProcessTexture(picture.View(), 0);
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "Minimap::ProcessTexture#12");
    }
}

TEST_F(MinimapTest, LinesAndCirclesAreClippedAndEqualEndsSetOneTexel) {
    Picture picture(32, 32);
    Minimap::DrawThickLine(picture.View(), 5, 5, 5, 5, 1, 7);
    EXPECT_EQ(picture.Count(7), 1);
    Minimap::DrawThickLine(picture.View(), -1000000, 10, 1000000, 10, 1, 8);
    // A thickness of 1 covers the row and both its neighbours, so the clipped line fills 32
    // columns by 3 rows.
    EXPECT_EQ(picture.Count(8), 32 * 3);
    Minimap::DrawCircle(picture.View(), 0, 0, 19, 1, 9);
    // Drawn after the circle, so that the circle cannot cover any of the nine texels in rows 20 to
    // 28.
    Minimap::DrawThickLine(picture.View(), 2, 20, 4, 28, 0, 6);
    EXPECT_EQ(picture.Count(6), 9) << "steep: one texel per row";
}

TEST_F(MinimapTest, TheCameraArrowPointsAlongTheYaw) {
    Picture picture(256, 256);
    map.SetView(0, 0, 0);
    map.ProcessTexture(picture.View(), 0);
    // Yaw 0 looks along +z: the shaft runs down the middle column.
    EXPECT_EQ(picture.At(128, 100), 0xFFFFFFFFu);
    EXPECT_EQ(picture.At(128, 150), 0xFFFFFFFFu);
    EXPECT_EQ(picture.At(100, 128), 0u);
}

TEST_F(MinimapTest, TheBasePictureTintsWater) {
    Picture picture(8, 8);
    for (auto& w : picture.words) w = 0x00405060u;
    map.ProcessSurface(picture.View());
    EXPECT_EQ(picture.At(3, 3), 0xE0405060u);
    FlatTerrain sea(-30);
    Minimap wet;
    wet.Create(&sea);
    for (auto& w : picture.words) w = 0x0040F060u;
    wet.ProcessSurface(picture.View());
    // Red stays 0x40, while green 0xF0 and blue 0x60 are raised and stop at 0xFF instead of
    // carrying into the next channel.
    EXPECT_EQ(picture.At(3, 3), 0xE040FFFFu);
}

TEST_F(MinimapTest, RefreshesAtOnceThenEveryThreeQuartersOfASecond) {
    EXPECT_TRUE(map.TakeRefresh(10));
    EXPECT_FALSE(map.TakeRefresh(10.7f));
    EXPECT_TRUE(map.TakeRefresh(10.75f));
    // The refresh granted at 10.75 restarts the wait, so 11.0 is only 0.25 s on.
    EXPECT_FALSE(map.TakeRefresh(11.0f));
}

TEST_F(MinimapTest, ScreenPointsMapOntoTheTurnedSquare) {
    // The square spans 1/3 of the screen's width from 0.5667 and 1/2 of its height from 0.4, so
    // both far edges lie at 0.9.
    map.SetView(-3.1415927f, 0, 0);
    EXPECT_TRUE(map.Contains(0.8f, 0.8f));
    EXPECT_FALSE(map.Contains(0.91f, 0.5f));
    EXPECT_TRUE(map.Contains(0.56666666f, 0.4f)) << "edges belong to it";
    I3D::Vector3 centre = map.ToWorld(0.56666666f + 0.5f / 3, 0.4f + 0.5f / 2);
    EXPECT_NEAR(centre.x, 0, 1e-2f);
    EXPECT_NEAR(centre.z, 0, 1e-2f);
    FlatTerrain sea(-30);
    Minimap wet;
    wet.Create(&sea);
    EXPECT_EQ(wet.ToWorld(0.7f, 0.6f).y, -19.0f);
}

}  // namespace

namespace {

// Units die in any order: the list keeps the order GrowableArray::Remove
// would give it (the last object moves into the freed place), also with an
// object listed twice, a null one, removals of unlisted objects and objects
// added after removals.
TEST(MinimapObjects, RemovalKeepsTheOrderOfRemovingTheFirstListing) {
    struct Case {
        const char* name;
        std::vector<int> adds;
        std::vector<int> removes;
    };
    // -1 stands for null; indexes above 99 are never added.
    const Case cases[] = {
        {"distinct", {0, 1, 2, 3, 4, 5, 6, 7}, {3, 0, 7, 7, 150, 5, 1}},
        {"listed twice", {0, 1, 2, 1, 3, 1, 4}, {1, 2, 1, 0, 1, 1}},
        {"null listed", {0, -1, 1, 2, -1}, {-1, 1, 0, -1, 2}},
        {"hundreds", {}, {}},
    };
    std::vector<Marker> markers;
    for (int i = 0; i < 100; ++i) markers.emplace_back(float(i), 0.0f, 1, 1);
    auto at = [&](int i) -> IGAME::MinimapObject* { return i < 0 ? nullptr : &markers[size_t(i)]; };
    Marker outsider(0, 0, 1, 1);
    for (Case c : cases) {
        if (c.adds.empty())
            for (int k = 0; k < 100; ++k) {
                // 37 and 11 share no factor with 100, so the additions run through all 100 markers
                // once and the 34 removals name different ones, some before their marker is
                // listed.
                c.adds.push_back((k * 37) % 100);
                if (k % 3 == 0) c.removes.push_back((k * 11) % 100);
            }
        Minimap map;
        I3D::GrowableArray<IGAME::MinimapObject*> expected;
        size_t r = 0;
        // In the first case, removing 3 from [0, 1] changes nothing, removing 0 from [0, 1, 2, 3]
        // leaves [3, 1, 2], and the list ends as [3, 6, 2, 4].
        for (size_t a = 0; a < c.adds.size(); ++a) {
            map.AddObject(at(c.adds[a]));
            expected.Append(at(c.adds[a]));
            // A removal after every second addition, the rest at the end.
            if (a % 2 == 1 && r < c.removes.size()) {
                IGAME::MinimapObject* gone = c.removes[r] >= 100 ? &outsider : at(c.removes[r]);
                map.RemoveObject(gone);
                expected.Remove(gone);
                ++r;
            }
        }
        for (; r < c.removes.size(); ++r) {
            IGAME::MinimapObject* gone = c.removes[r] >= 100 ? &outsider : at(c.removes[r]);
            map.RemoveObject(gone);
            expected.Remove(gone);
        }
        ASSERT_EQ(map.Objects().Count(), expected.Count()) << c.name;
        for (int32_t i = 0; i < expected.Count(); ++i)
            EXPECT_EQ(map.Objects().Data()[i], expected.Data()[i]) << c.name << " at " << i;
        map.ClearObjects();
        EXPECT_EQ(map.Objects().Count(), 0) << c.name;
        // Clearing must also forget where objects stood: a removal afterwards does nothing, and
        // adding the object again lists it once.
        map.RemoveObject(at(0));
        map.AddObject(at(0));
        EXPECT_EQ(map.Objects().Count(), 1) << c.name;
    }
}

}  // namespace
