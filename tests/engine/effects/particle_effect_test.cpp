#include "engine/effects/particle_effect.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ini_loader.h"
#include "engine/core/random.h"
#include "engine/effects/particle_effect_type.h"
#include "engine/effects/particle_fx_renderer.h"
#include "engine/effects/world_pfx_interface.h"

namespace {

using I3D::ParticleEffect;

const char* kLibrary =
    "[Smoke]\nID=1\nLifeTime=2\nMovementY=3\nRotation=0.5\n"
    "[Spark]\nID=2\nLifeTime=1\nXFrames=4\nYFrames=2\nRandomizeOffset=true\n"
    "RotationDirRandom=TRUE\nRotationStartRandom=true\n"
    "[Single]\nID=3\nXFrames=1\nYFrames=1\nRandomizeOffset=true\n"
    "[Instant]\nID=4\nLifeTime=0\n"
    "[Backwards]\nID=5\nLifeTime=-3\n"
    "[NoFrames]\nID=6\nXFrames=0\nYFrames=0\nRandomizeOffset=true\n";

// Only notes the call and leaves the effect alive, so repeated reports from one effect can be
// counted.
struct Owner : I3D::WorldPFXInterface {
    void EffectFinished(ParticleEffect* effect) override { finished.push_back(effect); }
    std::vector<ParticleEffect*> finished;
};

// Records the calls an effect makes on its space manager.
struct RecordingManager : I3D::SpaceManagerInterface {
    void Add(I3D::ManagedObject* o) override { added.push_back(o); }
    void Remove(I3D::ManagedObject* o) override { removed.push_back(o); }
    void Update(I3D::ManagedObject*) override {}
    std::vector<I3D::ManagedObject*> added, removed;
};

class ParticleEffectTest : public testing::Test {
  protected:
    ParticleEffectTest() { library.Read(IniLoader::FromText(kLibrary)); }

    // An effect begins at start + delay: 100 and 0.5 make it begin at 100.5, so at 100.4 its age
    // is still negative.
    void Create(ParticleEffect& effect, int type, float start, float delay) {
        I3D::ParticleEffectCreateInfo info;
        info.position = {10, 20, 30};
        info.spaceManager = &manager;
        info.renderer = &renderer;
        info.startTime = start;
        info.delay = delay;
        info.type = type;
        info.owner = &owner;
        info.library = &library;
        effect.Create(info);
    }

    // The effects are locals of the test bodies, so they are destroyed before these members, which
    // they point to.
    I3D::ParticleEffectLibrary library;
    I3D::ParticleFXRenderer renderer;
    RecordingManager manager;
    Owner owner;
};

TEST_F(ParticleEffectTest, WaitsForItsDelayThenMovesTurnsAndFinishes) {
    ParticleEffect effect;
    Create(effect, 1, 100, 0.5f);
    // Not begun: neither moving nor finished.
    effect.Update(100.4f, 0.1f);
    EXPECT_LT(effect.Age(), 0);
    EXPECT_EQ(effect.Position(), I3D::Vector3(10, 20, 30));
    EXPECT_EQ(effect.Angle(), 0);
    // Running: moves by Movement * dt and turns by Rotation * dt.
    effect.Update(101.5f, 0.1f);
    // Age is a fraction of the lifetime, not seconds: (101.5 - 100.5) / 2 = 0.5.
    EXPECT_FLOAT_EQ(effect.Age(), 0.5f);
    EXPECT_FLOAT_EQ(effect.Position().y, 20.3f);
    EXPECT_FLOAT_EQ(effect.Angle(), 0.05f);
    EXPECT_TRUE(owner.finished.empty());
    // 2.5 after the request it has run its course, and says so at every
    // update until its owner destroys it.
    effect.Update(102.5f, 0.1f);
    effect.Update(102.6f, 0.1f);
    EXPECT_EQ(owner.finished, (std::vector<ParticleEffect*>{&effect, &effect}));
}

TEST_F(ParticleEffectTest, BuildsItsSquareAndRegistersWithTheScene) {
    {
        ParticleEffect effect;
        Create(effect, 1, 0, 0);
        ASSERT_EQ(effect.Vertices().Count(), 4);
        EXPECT_EQ(effect.Vertices().Data()[2].x, 1);
        EXPECT_EQ(effect.Vertices().Data()[2].v, 1);
        EXPECT_EQ(effect.Vertices().Data()[3].colour, 0xFFFFFFFFu);
        std::vector<uint16_t> indices(effect.Indices().begin(), effect.Indices().end());
        // Two triangles that share the edge between corners 1 and 3.
        EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 3, 1, 2, 3}));
        EXPECT_EQ(manager.added, (std::vector<I3D::ManagedObject*>{&effect}));

        effect.SetVisible(true);
        effect.SetVisible(true);
        EXPECT_EQ(renderer.Count(), 1) << "visible twice registers once";
        effect.SetVisible(false);
        EXPECT_EQ(renderer.Count(), 0);
        // Left visible on purpose, so that the destructor itself has to take the effect off the
        // draw list.
        effect.SetVisible(true);
    }
    EXPECT_EQ(renderer.Count(), 0) << "destruction leaves the draw list";
    EXPECT_EQ(manager.removed.size(), 1u);
}

TEST_F(ParticleEffectTest, DrawsItsRandomStartInTheSharedOrder) {
    I3D::SeedRandom(77);
    I3D::RandomGenerator expected(77);
    // The order is part of the contract: direction, then angle, then frame. Declarators are
    // initialised left to right, so these draws happen in that order.
    int dirDraw = expected.Next(), angleDraw = expected.Next(), frameDraw = expected.Next();
    ParticleEffect effect;
    Create(effect, 2, 0, 0);
    EXPECT_EQ(effect.Direction(), (dirDraw & 1) ? -1.0f : 1.0f);
    EXPECT_FLOAT_EQ(effect.Angle(), float(angleDraw % 1000) * 0.001f * 6.2831855f);
    EXPECT_EQ(effect.FrameOffset(), frameDraw % 8);
    // Equal states show that creation took exactly these three draws, so later users of the shared
    // generator are not shifted.
    EXPECT_EQ(I3D::SharedRandom().State(), expected.State());
}

TEST_F(ParticleEffectTest, SheetsOfOneFrameStartAtFrameZero) {
    for (int type : {3, 6}) {
        ParticleEffect effect;
        Create(effect, type, 0, 0);
        EXPECT_EQ(effect.FrameOffset(), 0) << type;
    }
}

TEST_F(ParticleEffectTest, LifetimesOfZeroOrBelowFinishAsSoonAsBegun) {
    for (int type : {4, 5}) {
        owner.finished.clear();
        ParticleEffect effect;
        Create(effect, type, 10, 1);
        effect.Update(10.5f, 0);
        EXPECT_TRUE(owner.finished.empty()) << type;
        // 10 + 1 is the moment it begins. With no positive lifetime to divide by, the age has to
        // be 1 at once.
        effect.Update(11, 0);
        EXPECT_EQ(owner.finished.size(), 1u) << type;
        EXPECT_FLOAT_EQ(effect.Age(), 1.0f);
    }
}

TEST_F(ParticleEffectTest, UnknownTypesUseTheDefaultType) {
    // 0 is a gap below the first ID, 99 lies past the last one and -4 is negative.
    for (int type : {0, 99, -4}) {
        owner.finished.clear();
        ParticleEffect effect;
        Create(effect, type, 0, 0);
        EXPECT_EQ(effect.Lifetime(), 1.0f);
        effect.Update(0.99f, 0.1f);
        EXPECT_TRUE(owner.finished.empty());
        effect.Update(1.0f, 0.1f);
        EXPECT_EQ(owner.finished.size(), 1u);
        EXPECT_EQ(effect.Position(), I3D::Vector3(10, 20, 30));
    }
}

TEST_F(ParticleEffectTest, AnEffectWithoutOwnerOrSceneIsHarmless) {
    ParticleEffect effect;
    I3D::ParticleEffectCreateInfo info;
    info.library = &library;
    info.type = 1;
    effect.Create(info);
    effect.SetVisible(true);
    // Time 5 is past type 1's lifetime of 2, so this update reaches the point where an owner would
    // be told.
    effect.Update(5, 0.1f);
    EXPECT_TRUE(effect.IsFinished());
}

}  // namespace
