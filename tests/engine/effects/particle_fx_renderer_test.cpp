/*
 * Renders particle effects on a headless Direct3D 8 device and checks the logged draws, device
 * states, textures and camera shake. The fixture writes two small bitmaps and parses a type
 * library; a test then creates the renderer, adds visible effects and calls Render, which reorders
 * the renderer's list and logs one draw for each effect that has begun. The texture cache, texture
 * options and random generator are shared beyond a single test, so the fixture resets the first
 * two and tests seed the third where its values matter. The final test calls the curve, colour and
 * frame functions without a device.
 */
#include "engine/effects/particle_fx_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/ini_loader.h"
#include "engine/core/random.h"
#include "engine/effects/force_feedback_interface.h"
#include "engine/effects/particle_curves.h"
#include "engine/effects/particle_effect_type.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/resources/support/bitmap_files.h"
#include "engine/resources/support/data_folder.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "support/headless_device.h"

namespace {

using I3D::ParticleEffect;

struct ShakeRecorder : I3D::ForceFeedbackInterface {
    void SetForce(const I3D::Vector3&) override {}
    // Both lists grow together, so one index names the same shake in each.
    void AddForce(const I3D::Vector3& at, const I3D::Vector3& force) override {
        positions.push_back(at);
        forces.push_back(force);
    }
    std::vector<I3D::Vector3> positions, forces;
};

// Types 1 and 2 have textures (list entries 0 and 1), type 3 has none.
const char* kLibrary =
    "[Fire]\nID=1\nTexture=\"one.bmp\"\nShake=2\n"
    "[Smoke]\nID=2\nTexture=two.bmp\nLifeTime=4\n"
    "[Plain]\nID=3\n"
    "[Fading]\nID=4\nLightFunction=2\nXFrames=4\nYFrames=2\nSizeFunction=1\nSize=2\n";

class ParticleFXRendererTest : public testing::Test {
  protected:
    ParticleFXRendererTest() {
        // The options are reached through static calls and outlast a fixture, so they are dropped
        // before this test's folder is filled and again at teardown.
        I3D::TextureOptions::Forget();
        folder.Write("Textures\\Textures.ini", "");
        folder.Write("Textures\\one.bmp", KorvexTest::SolidBmp24(4, 4, 0xFF0000));
        folder.Write("Textures\\two.bmp", KorvexTest::SolidBmp24(4, 4, 0x00FF00));
        library.Read(IniLoader::FromText(kLibrary));
    }
    ~ParticleFXRendererTest() override {
        // The effects go first, taking themselves off the renderer's list. This body runs before
        // the members are destroyed, so the textures are released while the device still exists.
        effects.clear();
        I3D::TextureManager::ReleaseAll();
        I3D::TextureOptions::Forget();
    }

    // A visible effect of a type at a depth, updated to age `age`.
    ParticleEffect& Add(int type, float depth, float age = 0.5f, float delay = 0) {
        auto effect = std::make_unique<ParticleEffect>();
        I3D::ParticleEffectCreateInfo info;
        info.position = {0, 0, depth};
        info.renderer = &renderer;
        info.type = type;
        info.delay = delay;
        info.library = &library;
        effect->Create(info);
        // Update takes a time, so the age is scaled by the lifetime: type 2 lives 4, and age 0.5
        // means time 2. The delay is not added in, and a step of 0 keeps the effect where it was
        // placed.
        effect->Update(age * effect->Lifetime(), 0);
        effect->SetVisible(true);
        // The vector holds pointers, so its growth does not move the effects; the returned
        // reference and the renderer's pointers stay valid.
        effects.push_back(std::move(effect));
        return *effects.back();
    }

    std::vector<const ParticleEffect*> ListOrder() const {
        return {renderer.VisibleEffects().begin(), renderer.VisibleEffects().end()};
    }
    // The log keeps growing until it is cleared, so a test that renders repeatedly has to clear it
    // before each pass.
    const std::vector<I3D::HeadlessDraw>& Draws() const {
        return I3D::HeadlessRecordOf(device.Device())->draws;
    }
    // Depth of each draw, read back from its world transform.
    std::vector<float> DrawnDepths() const {
        std::vector<float> depths;
        // Row 3 of the matrix is the translation, already in view space, so its z equals the
        // effect's own z only while the view does not shift it.
        for (const auto& d : Draws()) depths.push_back(d.state.world.m[3][2]);
        return depths;
    }
    const IDirect3DBaseTexture8* Texture(int i) const { return renderer.Textures().Data()[i]; }

    KorvexTest::DataFolder folder;
    KorvexTest::HeadlessDevice device;
    I3D::ParticleEffectLibrary library;
    I3D::ParticleFXRenderer renderer;
    ShakeRecorder shake;
    std::vector<std::unique_ptr<ParticleEffect>> effects;
};

TEST_F(ParticleFXRendererTest, LoadsOneTextureForEachTypeThatNamesOne) {
    renderer.Create(&device.Context(), &library, &shake);
    ASSERT_EQ(renderer.Textures().Count(), 2);
    EXPECT_EQ(library.Get(1).textureIndex, 0);
    EXPECT_EQ(library.Get(2).textureIndex, 1);
    // Type 3 names no texture and keeps 0, the same index as type 1, so the index alone cannot
    // tell whether a type has a texture.
    EXPECT_EQ(library.Get(3).textureIndex, 0);

    // After the cache was emptied for a new device the types point at the
    // new textures, and the list does not grow.
    I3D::TextureManager::ReleaseAll();
    // Indexes are handed out from the start again; appending to the old list would leave four
    // entries and types pointing at 2 and 3.
    renderer.ReloadTextures(&device.Context());
    ASSERT_EQ(renderer.Textures().Count(), 2);
    EXPECT_EQ(library.Get(2).textureIndex, 1);
    EXPECT_EQ(I3D::TextureManager::CachedCount(), 2);
}

// A, B, C as (type, depth); the expected drawing order as indexes.
struct OrderCase {
    const char* name;
    std::vector<std::pair<int, float>> effects;
    // Each entry is a position in `effects`, in the order drawn: {0, 2, 1} draws A, then C, then
    // B.
    std::vector<int> order;
};

TEST_F(ParticleFXRendererTest, DrawsTextureRunsFarToNearWithinTheDepthWindow) {
    // In the second case A at 20 and C at 16 share a texture and are 4 apart, so C follows A
    // directly, ahead of the farther B at 18. In the third the gap is 26 - 16 = 10 and plain depth
    // order stands. In the last the type 1 effect goes first although it was added second; the two
    // of type 2 keep their order between themselves.
    const OrderCase cases[] = {
        {"one texture: plain far to near", {{1, 3}, {1, 30}, {1, 12}, {3, 20}}, {1, 3, 2, 0}},
        {"C within 5 of A joins A's run", {{1, 20}, {2, 18}, {1, 16}}, {0, 2, 1}},
        {"C beyond 5 of A waits for B", {{1, 26}, {2, 18}, {1, 16}}, {0, 1, 2}},
        {"equal depths keep their order", {{2, 7}, {1, 7}, {2, 7}}, {1, 0, 2}},
    };
    renderer.Create(&device.Context(), &library, &shake);
    for (const OrderCase& c : cases) {
        // Destroying the previous case's effects also empties the renderer's list, so the cases do
        // not mix.
        effects.clear();
        std::vector<const ParticleEffect*> added;
        for (auto [type, depth] : c.effects) added.push_back(&Add(type, depth));
        std::vector<const ParticleEffect*> expected;
        for (int i : c.order) expected.push_back(added[size_t(i)]);
        I3D::HeadlessRecordOf(device.Device())->ClearLog();

        renderer.Render(device.Context());
        // Render sorts the renderer's own list, so the list read afterwards is the drawing order.
        EXPECT_EQ(ListOrder(), expected) << c.name;
        std::vector<float> depths;
        for (const ParticleEffect* e : expected) depths.push_back(e->Position().z);
        EXPECT_EQ(DrawnDepths(), depths) << c.name;
    }
}

TEST_F(ParticleFXRendererTest, ChangesTextureOnlyWhereItChangesAndUntexturedTypesUseTheFirst) {
    renderer.Create(&device.Context(), &library, &shake);
    Add(1, 30);
    Add(3, 29);  // no texture of its own: ordered and drawn with type 1's
    Add(2, 10);
    renderer.Render(device.Context());
    ASSERT_EQ(Draws().size(), 3u);
    EXPECT_EQ(Draws()[0].textures[0], Texture(0));
    EXPECT_EQ(Draws()[1].textures[0], Texture(0));
    EXPECT_EQ(Draws()[2].textures[0], Texture(1));
    int textureChanges = 0;
    // Each comparison adds 0 or 1. The draws at 30 and 29 share a texture, so the second of them
    // must not cause a change.
    for (const auto& change : I3D::HeadlessRecordOf(device.Device())->changes)
        textureChanges += change.kind == I3D::HeadlessStateChange::Texture;
    EXPECT_EQ(textureChanges, 3) << "cleared once, then one change per run";
}

TEST_F(ParticleFXRendererTest, ALibraryWithoutTexturesDrawsUntextured) {
    I3D::ParticleEffectLibrary bare;
    bare.Read(IniLoader::FromText("[A]\nID=0\n[B]\nID=5\n"));
    renderer.Create(&device.Context(), &bare, &shake);
    ASSERT_EQ(renderer.Textures().Count(), 0);
    for (float depth : {4.0f, 9.0f}) {
        auto effect = std::make_unique<ParticleEffect>();
        I3D::ParticleEffectCreateInfo info;
        info.position = {0, 0, depth};
        info.renderer = &renderer;
        info.type = depth > 5 ? 5 : 0;
        info.library = &bare;
        // No update follows: without a delay an effect counts as begun from its creation, so it is
        // drawn.
        effect->Create(info);
        effect->SetVisible(true);
        effects.push_back(std::move(effect));
    }
    renderer.Render(device.Context());
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(DrawnDepths(), (std::vector<float>{9, 4}));
    EXPECT_EQ(Draws()[0].textures[0], nullptr);
}

TEST_F(ParticleFXRendererTest, EffectsNotYetBegunNeitherDrawNorShake) {
    renderer.Create(&device.Context(), &library, &shake);
    // Updated at time -0.25, before its beginning at 1, so its age is negative.
    Add(1, 10, -0.25f, 1.0f);  // updated while its delay runs
    ParticleEffect& fresh = Add(1, 12, 0, 0);
    ParticleEffect waiting;  // created with a delay, never updated
    // Copying the other effect's settings leaves the delay as the only difference, so the delay
    // alone must keep this one from being drawn.
    I3D::ParticleEffectCreateInfo info = fresh.Info();
    info.delay = 3;
    waiting.Create(info);
    waiting.SetVisible(true);
    renderer.Render(device.Context());
    EXPECT_EQ(DrawnDepths(), (std::vector<float>{12}));
    EXPECT_EQ(shake.forces.size(), 1u);
}

TEST_F(ParticleFXRendererTest, EveryDrawnEffectShakesTheCameraByItsType) {
    renderer.Create(&device.Context(), &library, &shake);
    Add(1, 20);  // Shake 2
    Add(2, 10);  // Shake 0: still draws its three numbers
    // Seeded after the effects are added, so that only the draws made by Render count.
    I3D::SeedRandom(5);
    I3D::RandomGenerator expected(5);
    // The remainder is 0 to 200, which becomes -100 to 100 and then -1 to 1 in steps of 0.01.
    auto draw = [&] { return float(expected.Next() % 201 - 100) * 0.01f; };
    // The components are drawn z first and x last; another order would give the same numbers on
    // the wrong axes.
    float z = draw(), y = draw(), x = draw();
    renderer.Render(device.Context());
    ASSERT_EQ(shake.forces.size(), 2u);
    EXPECT_EQ(shake.forces[0], (I3D::Vector3{x, y, z} * 2.0f));
    EXPECT_EQ(shake.positions[0], (I3D::Vector3{0, 0, 20}));
    EXPECT_EQ(shake.forces[1], (I3D::Vector3{0, 0, 0}));
    // The second effect's force is zero, yet it uses three numbers too, so the shared sequence
    // does not depend on a type's shake.
    for (int i = 0; i < 3; ++i) expected.Next();
    EXPECT_EQ(I3D::SharedRandom().State(), expected.State());
}

TEST_F(ParticleFXRendererTest, DrawsAdditivelyFacingTheCameraAndRestoresTheDevice) {
    // A copy, so that the view can be changed without touching the device's own context.
    I3D::RenderContext context = device.Context();
    context.view = I3D::Matrix4::Translation(1, 2, 3);
    renderer.Create(&context, &library, &shake);
    ParticleEffect& effect = Add(4, 10, 0.5f);
    renderer.Render(context);
    ASSERT_EQ(Draws().size(), 1u);
    const I3D::HeadlessDraw& draw = Draws()[0];
    // This is the state logged at the moment of the draw; the device itself has been restored by
    // now, which the end of the test checks.
    const I3D::DeviceState& s = draw.state;
    EXPECT_EQ(s.RenderState(D3DRS_ALPHABLENDENABLE), 1u);
    // Factors of one on both sides add the source colour unscaled, so alpha does not dim a sprite.
    // Fading has to come from the vertex colour, which drops in all four channels.
    EXPECT_EQ(s.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(s.RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(s.RenderState(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATER));
    EXPECT_EQ(s.RenderState(D3DRS_ALPHAREF), 16u);
    EXPECT_EQ(s.RenderState(D3DRS_LIGHTING), 0u);
    EXPECT_EQ(s.StageState(0, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
    // The world matrix already includes the view: position (0, 0, 10) moved by (1, 2, 3) gives (1,
    // 2, 13). A view left in place would be applied twice.
    EXPECT_EQ(s.view, I3D::Matrix4::Identity());
    EXPECT_EQ(s.fvf, 0x142u);
    EXPECT_EQ(draw.stride, 32u);
    EXPECT_TRUE(draw.indexed);
    EXPECT_EQ(draw.primitiveCount, 2u);
    // Half size = SizeFunction 1 (t) * Size 2 * 8 at age 0.5; centred on the
    // effect's position in view space.
    EXPECT_FLOAT_EQ(s.world.m[0][0], 8.0f);
    EXPECT_EQ(s.world.Row(3), (I3D::Vector3{1, 2, 13}));

    // The square streamed for it: colour of age 0.5 and frame 4 of 4 x 2.
    BYTE* data = nullptr;
    // Locking is not a const operation, so the logged pointer has to be cast before its contents
    // can be read back.
    auto* stream = const_cast<IDirect3DVertexBuffer8*>(draw.stream);
    ASSERT_EQ(stream->Lock(0, 0, &data, 0), D3D_OK);
    const auto* v = reinterpret_cast<const I3D::EffectVertex*>(data);
    // Light function 2 gives 1 - 0.5, and 255 * 0.5 = 127.5 is cut to 127, or 0x7F, in each
    // channel.
    EXPECT_EQ(v[0].colour, 0x7F7F7F7Fu);
    // Age 0.5 of 8 frames is frame 4, the first of the second row: u runs from 0 to 1/4 and v from
    // 1/2 to 1.
    EXPECT_EQ((std::vector<float>{v[0].u, v[0].v, v[2].u, v[2].v}),
              (std::vector<float>{0, 0.5f, 0.25f, 1}));
    EXPECT_EQ(v[1].x, 1);
    EXPECT_EQ(v[1].y, -1);
    stream->Unlock();
    (void)effect;

    I3D::DeviceState after;
    IDirect3DDevice8* d = device.Device();
    DWORD value = 0;
    // From here on the values are read from the device, not the log, to see what Render left
    // behind.
    d->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, 1u);
    d->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 0u);
    d->GetRenderState(D3DRS_ALPHATESTENABLE, &value);
    EXPECT_EQ(value, 0u);
    d->GetTextureStageState(0, D3DTSS_ADDRESSV, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP));
    d->GetTransform(D3DTS_VIEW, &after.view);
    EXPECT_EQ(after.view, context.view);
}

TEST_F(ParticleFXRendererTest, EffectsWithoutADepthStayListed) {
    renderer.Create(&device.Context(), &library, &shake);
    // NaN compares false with every number, so it has no place in a depth order. Only the counts
    // are checked: nothing may be dropped or drawn twice.
    Add(1, std::numeric_limits<float>::quiet_NaN());
    Add(1, 1e30f);
    Add(1, -1e30f);
    Add(1, 5);
    renderer.Render(device.Context());
    EXPECT_EQ(renderer.Count(), 4);
    EXPECT_EQ(Draws().size(), 4u);
}

// Effects joining, leaving, reordered by drawing and forgotten all at once:
// the list is what a plain array would hold (added at the end once, the
// last moving into a removed effect's place; drawing only permutes it).
TEST_F(ParticleFXRendererTest, ListKeepsEachEffectOnceThroughJoinsLeavesAndDraws) {
    renderer.Create(&device.Context(), &library, &shake);
    std::vector<ParticleEffect*> pool;
    for (int i = 0; i < 40; ++i) {
        // Forty effects share seven depths and three types, so sorting meets many ties.
        pool.push_back(&Add(1 + i % 3, float(i % 7)));
        // The helper makes the effect visible, which lists it; taking it off again lets the run
        // start from an empty list.
        renderer.RemoveEffect(pool.back());
    }
    std::vector<const ParticleEffect*> expected;
    I3D::RandomGenerator random(3);
    for (int step = 0; step < 3000; ++step) {
        ParticleEffect* effect = pool[random.Next() % pool.size()];
        // Looked up before the list changes. Rendering and clearing replace the contents of
        // `expected`, which invalidates this iterator, so those cases do not use it.
        auto at = std::find(expected.begin(), expected.end(), effect);
        // Of nine outcomes four add, three remove, one renders and one clears, the last only one
        // time in ten, so the list has time to fill up.
        switch (random.Next() % 9) {
            case 0: {
                renderer.Render(device.Context());
                std::vector<const ParticleEffect*> drawn = ListOrder();
                ASSERT_TRUE(std::is_permutation(expected.begin(), expected.end(), drawn.begin(),
                                                drawn.end()));
                // The sorted order becomes the new model, because a later removal moves whichever
                // effect is now last.
                expected = drawn;
                break;
            }
            case 1:
                if (random.Next() % 10 == 0) {
                    renderer.Clear();
                    expected.clear();
                }
                break;
            case 2:
            case 3:
            case 4:
                // Also called for effects that are not listed, including those forgotten by a
                // clear; the list must then stay as it is.
                renderer.RemoveEffect(effect);
                if (at != expected.end()) {
                    *at = expected.back();
                    expected.pop_back();
                }
                break;
            default:
                renderer.AddEffect(effect);
                if (at == expected.end()) expected.push_back(effect);
        }
        ASSERT_EQ(ListOrder(), expected) << "step " << step;
        ASSERT_EQ(renderer.Contains(effect),
                  std::count(expected.begin(), expected.end(), effect) == 1);
    }
}

// Curves, colours and frames over the whole range of ages, also those a
// finishing effect or a broken clock gives.
TEST(ParticleCurves, ColoursAndFramesOverTheLifetime) {
    I3D::ParticleEffectType fading;
    fading.lightFunction = 2;
    EXPECT_EQ(I3D::EffectColour(fading, 0), 0xFFFFFFFFu);
    EXPECT_EQ(I3D::EffectColour(fading, 0.5f), 0x7F7F7F7Fu);
    // 1 - 1.7 is negative and must end at 0 rather than wrap round to a bright colour.
    EXPECT_EQ(I3D::EffectColour(fading, 1.7f), 0u);
    EXPECT_EQ(I3D::EffectColour(I3D::ParticleEffectType{}, 0.3f), 0xFFFFFFFFu);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        // Ages outside 0 to 1 still give bounded values: function 4 is 0 at both 1.5 and -0.5, and
        // function 5 stays at 0.3 for -2. Function number -1 gives a plain 1, like function 0.
        int function;
        float t, value;
    } cases[] = {{0, 0.4f, 1},  {1, 0.25f, 0.25f}, {2, 0.25f, 0.75f}, {3, 0.5f, 1},  {4, 0.5f, 1},
                 {5, 1, 1},     {6, 1, 0.3f},      {7, 0.5f, 1},      {-1, 0.5f, 1}, {4, 1.5f, 0},
                 {4, -0.5f, 0}, {1, nan, 0},       {3, 1e30f, 0},     {5, -2, 0.3f}};
    for (const Case& c : cases) {
        float value = I3D::CurveValue(c.function, c.t);
        // An absolute tolerance, since a relative one would leave no room where the expected value
        // is 0.
        EXPECT_NEAR(value, c.value, 1e-6f) << c.function << " at " << c.t;
    }

    I3D::ParticleEffectType sheet;
    sheet.xFrames = 4;
    sheet.yFrames = 2;
    I3D::SpriteFrame f = I3D::FrameAt(sheet, 0, 0.5f);
    EXPECT_EQ(f.frame, 4);
    EXPECT_EQ((std::vector<float>{f.u, f.v, f.du, f.dv}),
              (std::vector<float>{0, 0.5f, 0.25f, 0.5f}));
    // The offset is added to the frame of the age: 4 + 3 = 7, the last of the sheet, while 4 + 5 =
    // 9 comes out as 9 - 8 = 1.
    EXPECT_EQ(I3D::FrameAt(sheet, 3, 0.5f).frame, 7);
    EXPECT_EQ(I3D::FrameAt(sheet, 5, 0.5f).frame, 1) << "wraps round the sheet";
    // 1.0 * 8 = 8 is one past the last frame, so a finishing effect shows frame 0 instead of
    // reading outside the sheet.
    EXPECT_EQ(I3D::FrameAt(sheet, 0, 1.0f).frame, 0);
    EXPECT_EQ(I3D::FrameAt(sheet, 0, 9.0f).frame, 0);
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the
    // conversion.
    EXPECT_EQ(I3D::FrameAt(sheet, 0, nan).frame, 0);
    sheet.xFrames = 0;  // never from the reader, which reads it as 1
    // Zero columns count as one, which leaves 1 * 2 frames: 0.9 * 2 = 1.8, cut to 1.
    EXPECT_EQ(I3D::FrameAt(sheet, 0, 0.9f).frame, 1);
}

}  // namespace
