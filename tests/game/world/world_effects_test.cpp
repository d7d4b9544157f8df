// The world's particle effects on the headless device with the real scene:
// effects in view are drawn in the world's frame with the library's
// textures, and an effect with a shake pushes the next frame's view.

#include <gtest/gtest.h>

#include "engine/platform/d3d/headless_device.h"
#include "engine/resources/texture_manager.h"
#include "game/world/support/drawn_world.h"
#include "game/world/support/mission_view.h"

namespace {

const char* kEffects =
    "[blast]\nID=5\nTexture=blast.bmp\nLifeTime=4\nShake=3\n"
    "[puff]\nID=6\nTexture=puff.bmp\nLifeTime=4\n";

class WorldEffects : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(w.Ok());
        w.folder.Write("Libs/ParticleEffects.ini", kEffects);
        w.folder.Write("Textures/blast.bmp", korvex_test::SolidBitmap(8, 8, 0xFF8000));
        w.folder.Write("Textures/puff.bmp", korvex_test::SolidBitmap(8, 8, 0x808080));
        w.CreateMission();
        korvex_test::LookFrom(*w.world, w.context, {0, 80, -200}, {0.4f, 0, 0});
        w.world->Render(w.context);  // the scene finds what is in view
    }
    void Spawn(int type, float x, float z) {
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnParticleEffect;
        r.type = type;
        r.position = {x, w.world->Terrain().GetHeight(x, z) + 5, z};
        w.world->Spawn().ISpawn(r);
    }
    // One physics step seen from the camera of the last frame.
    void Step() {
        w.frame.viewProjection = w.context.viewProjection;
        w.Step();
    }
    int EffectDraws() {
        int n = 0;
        for (const auto& d : I3D::HeadlessRecordOf(w.device)->draws) {
            const auto& textures = w.world->EffectRenderer().Textures();
            for (int32_t i = 0; i < textures.Count(); ++i) n += d.textures[0] == textures.Data()[i];
        }
        return n;
    }

    korvex_test::DrawnWorld w;
};

TEST_F(WorldEffects, EffectsInViewAreDrawnAndABlastShakesTheNextView) {
    Spawn(6, 0, 0);
    Step();
    w.world->Render(w.context);
    I3D::Matrix4 still = w.context.view;
    I3D::HeadlessRecordOf(w.device)->ClearLog();
    w.world->Render(w.context);
    EXPECT_EQ(EffectDraws(), 1) << "the puff is in view";
    EXPECT_EQ(w.context.view, still) << "no shake without a blast";

    Spawn(5, 10, 0);
    Step();
    w.world->Render(w.context);
    I3D::Matrix4 first = w.context.view;
    EXPECT_EQ(EffectDraws(), 3);
    w.world->Render(w.context);
    EXPECT_FALSE(w.context.view == first) << "the blast drawn last frame moves this frame's view";
}

}  // namespace
