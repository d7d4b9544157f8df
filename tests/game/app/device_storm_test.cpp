// A storm of device losses over a running shipped mission: ground, models,
// trees, decals, effects, the in-game menu and the news all made again
// each time. Afterwards the game draws the same frame from the same
// texels and vertices, and holds as many textures and buffers as before.
// The thousand-cycle storm is disabled here (run it with
// --gtest_also_run_disabled_tests); the suite runs a short one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/platform/d3d/d3d_faults.h"
#include "engine/platform/d3d/headless_device.h"
#include "game/app/support/game_driver.h"
#include "game/world/quad_tree_scene.h"

namespace {

using KorvexTest::GameDriver;

// A draw as the picture sees it: the objects it was drawn from are left out.
struct DrawnPicture {
    bool indexed = false;
    UINT primitiveCount = 0;
    UINT numVertices = 0;
    UINT stride = 0;
    uint64_t textures[D3D_TEXTURE_STAGES] = {};
    uint64_t vertices = 0;
    uint64_t indices = 0;
    I3D::DeviceState state;
    bool repainted = false;  // a patch of the quad tree or the minimap
};

bool SameState(const I3D::DeviceState& a, const I3D::DeviceState& b) {
    auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return a.renderStates == b.renderStates && a.stageStates == b.stageStates &&
           same(a.world, b.world) && same(a.view, b.view) && same(a.projection, b.projection) &&
           same(a.lights, b.lights) && a.lightSet == b.lightSet &&
           a.lightEnabled == b.lightEnabled && same(a.material, b.material) && a.fvf == b.fvf &&
           a.streamStride == b.streamStride && a.baseVertexIndex == b.baseVertexIndex;
}

// The texels of what a reset paints anew from the clean map may be left
// out: the patches lose the tracks driven into them and take the airfields
// and decals in the other order, the minimap shows no units until its
// next refresh (the game is paused).
bool Same(const DrawnPicture& a, const DrawnPicture& b, bool repaintedTexels) {
    const bool texels = (!a.repainted && !b.repainted) || repaintedTexels;
    return a.indexed == b.indexed && a.primitiveCount == b.primitiveCount &&
           a.numVertices == b.numVertices && a.stride == b.stride && a.repainted == b.repainted &&
           (!texels || std::memcmp(a.textures, b.textures, sizeof a.textures) == 0) &&
           a.vertices == b.vertices && a.indices == b.indices && SameState(a.state, b.state);
}

struct Frame {
    std::vector<DrawnPicture> draws;
    D3DCOLOR clearColour = 0;
};

// The first draw that differs, or -1 (a frame of another length differs
// where the shorter ends).
int FirstDifference(const Frame& a, const Frame& b, bool repaintedTexels = true) {
    const size_t common = std::min(a.draws.size(), b.draws.size());
    for (size_t i = 0; i < common; ++i)
        if (!Same(a.draws[i], b.draws[i], repaintedTexels)) return int(i);
    return a.draws.size() == b.draws.size() ? -1 : int(common);
}

// What differs between two draws, for the failure message.
std::string Difference(const Frame& a, const Frame& b, int at) {
    if (at < 0) return "";
    if (size_t(at) >= a.draws.size() || size_t(at) >= b.draws.size()) return "frame ends";
    const DrawnPicture& x = a.draws[at];
    const DrawnPicture& y = b.draws[at];
    std::string text;
    if (x.primitiveCount != y.primitiveCount || x.numVertices != y.numVertices ||
        x.stride != y.stride || x.indexed != y.indexed)
        text += " counts";
    for (int s = 0; s < D3D_TEXTURE_STAGES; ++s)
        if (x.textures[s] != y.textures[s]) text += " texture" + std::to_string(s);
    if (x.vertices != y.vertices) text += " vertices";
    if (x.indices != y.indices) text += " indices";
    if (!SameState(x.state, y.state)) text += " state";
    if (x.repainted != y.repainted) text += " repainted";
    return text;
}

// The frame with its draws in an order of their own: the models are drawn
// in batches by texture in the order their textures first came into view,
// which a reset may change (opaque models drawn against the depth buffer
// give the same picture in any order).
Frame InDrawnOrder(Frame frame) {
    auto key = [](const DrawnPicture& d) {
        return std::tuple(d.repainted ? 0 : d.textures[0], d.vertices, d.indices, d.primitiveCount,
                          d.stride, d.state.world.m[3][0], d.state.world.m[3][2]);
    };
    std::stable_sort(frame.draws.begin(), frame.draws.end(),
                     [&](const DrawnPicture& a, const DrawnPicture& b) { return key(a) < key(b); });
    return frame;
}

class DeviceStorm : public ::testing::Test {
  protected:
    DeviceStorm() { I3D::ClearD3DTestFaults(); }
    ~DeviceStorm() override { I3D::ClearD3DTestFaults(); }

    I3D::HeadlessRecord& Record() {
        return *I3D::HeadlessRecordOf(driver_.game().Window().GetDevice());
    }

    // The busiest shipped mission after twenty seconds of battle (shots,
    // blasts, craters and wrecks on the ground), paused, with the in-game
    // menu open.
    void StartBattle() {
        KX::Game& game = driver_.game();
        game.Missions().current = game.Missions().GetMissionNum("is04.ini");
        game.LoadMission();
        driver_.SkipStory();
        driver_.PlayFor(20.0f);
        ASSERT_TRUE(game.IsMissionRunning());
        ASSERT_GT(driver_.world().Trees().Count(), 0);
        ASSERT_GT(driver_.world().ParticleEffects().Count(), 0);
        ASSERT_GT(game.CurrentMission().decals.Count(), 0);
        driver_.Key('P');
        driver_.Key(VK_ESCAPE);
        ASSERT_TRUE(game.Menus().IsOpen());
        driver_.Frames(2);
    }

    // The patch textures of the ground (by the patch centres of the map) and
    // the minimap's.
    std::set<const IDirect3DBaseTexture8*> RepaintedTextures() {
        std::set<const IDirect3DBaseTexture8*> textures;
        textures.insert(driver_.world().GetMinimap().Display());
        auto* scene = dynamic_cast<IGAME::QuadTreeScene*>(&driver_.world().Scene());
        if (!scene) return textures;
        for (float z = -2048 + 16; z < 2048; z += 32)
            for (float x = -2048 + 16; x < 2048; x += 32)
                if (IDirect3DTexture8* t = scene->Tree().PatchTextureAt(x, 0, z))
                    textures.insert(t);
        return textures;
    }

    Frame Draw() {
        const std::set<const IDirect3DBaseTexture8*> repainted = RepaintedTextures();
        I3D::HeadlessRecord& record = Record();
        record.ClearLog();
        record.digests = true;
        driver_.Frame();
        I3D::HeadlessRecord& drawn = Record();
        drawn.digests = false;
        Frame frame;
        frame.clearColour = drawn.lastClearColour;
        for (const I3D::HeadlessDraw& d : drawn.draws) {
            DrawnPicture p;
            p.indexed = d.indexed;
            p.primitiveCount = d.primitiveCount;
            p.numVertices = d.numVertices;
            p.stride = d.stride;
            std::memcpy(p.textures, d.textureDigests, sizeof p.textures);
            p.vertices = d.vertexDigest;
            p.indices = d.indexDigest;
            p.state = d.state;
            p.repainted = repainted.count(d.textures[0]) > 0;
            frame.draws.push_back(p);
        }
        return frame;
    }

    // One loss and its reset, of one of the ways a device comes back: a
    // reset that passes, a reset that fails so that the device is made
    // anew, or a device lost for a few frames before the present reports it.
    void LoseAndReset(int cycle) {
        I3D::Direct3DFaults& faults = I3D::D3DTestFaults();
        switch (cycle % 3) {
            case 0:
                break;
            case 1:
                faults.resetResults = {D3DERR_INVALIDCALL};
                break;
            case 2:
                faults.cooperativeLevels = {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
                break;
        }
        faults.presentsLost = 1;
        for (int i = 0; i < 8 && !driver_.game().PendingReinit(); ++i) driver_.Frame();
        ASSERT_TRUE(driver_.game().PendingReinit()) << "cycle " << cycle;
        driver_.Frame();  // rebuilt at its start
        ASSERT_FALSE(driver_.game().PendingReinit()) << "cycle " << cycle;
    }

    void Storm(int cycles) {
        StartBattle();
        const Frame before = Draw();
        ASSERT_GT(before.draws.size(), 50u);
        ASSERT_EQ(FirstDifference(Draw(), before), -1) << "a paused frame changes by itself";
        const I3D::LiveResources live = I3D::LiveResourceCounts();
        LoseAndReset(0);
        if (HasFatalFailure()) return;
        const Frame first = Draw();
        for (int cycle = 1; cycle < cycles; ++cycle) {
            LoseAndReset(cycle);
            if (HasFatalFailure()) return;
        }
        const Frame after = Draw();
        EXPECT_EQ(after.clearColour, before.clearColour);
        EXPECT_EQ(after.draws.size(), before.draws.size());
        const Frame sortedAfter = InDrawnOrder(after);
        const Frame sortedBefore = InDrawnOrder(before);
        int differs = FirstDifference(sortedAfter, sortedBefore, false);
        EXPECT_EQ(differs, -1) << Difference(sortedAfter, sortedBefore, differs);
        differs = FirstDifference(after, first);
        EXPECT_EQ(differs, -1) << "since the first reset:" << Difference(after, first, differs);
        const I3D::LiveResources now = I3D::LiveResourceCounts();
        EXPECT_EQ(now.textures, live.textures);
        EXPECT_EQ(now.vertexBuffers, live.vertexBuffers);
        EXPECT_EQ(now.indexBuffers, live.indexBuffers);
    }

    GameDriver driver_;
};

TEST_F(DeviceStorm, TheSameFrameAndResourcesAfterLossesOfEveryKind) {
    Storm(3);
}

TEST_F(DeviceStorm, DISABLED_TheSameFrameAndResourcesAfterAThousandLosses) {
    Storm(1000);
}

}  // namespace
