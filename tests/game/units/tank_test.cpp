/*
 * Checks a single unit's life: creation from its type, damage and death, colours, picking on
 * screen, and leaving the world. Most tests add units through the test world and then read the
 * unit or what the world recorded, such as sounds, ground marks and dead units. Tests of creation
 * itself fill a create info by hand and call Create directly, which lets them set a model source
 * or catch the error text. Unlinking and deletion are separate steps, so an unlinked unit can
 * still be inspected through its pointer.
 */
#include "game/units/tank.h"

#include <gtest/gtest.h>

#include "engine/core/exceptions.h"
#include "support/unit_data.h"
#include "support/unit_world.h"

namespace korvex_test {
namespace {

using IGAME::Tank;

class TankTest : public ::testing::Test {
  protected:
    UnitWorld world{kTanksIni, kProjectilesIni};
};

// Returns the text of the exception Create throws, or an empty string when it succeeds. Other
// exception types pass through and fail the test. The unit is local, so it is gone when the
// function returns.
std::string CreateError(IGAME::UnitCreateInfo info) {
    Tank unit;
    try {
        unit.Create(info);
    } catch (const IEX::TextException& e) {
        return e.str();
    }
    return "";
}

// Fills in the world's services and the type, and leaves the name, side, position and model source
// at their defaults. The info points into the world, which must therefore outlive any unit created
// from it.
IGAME::UnitCreateInfo InfoFor(UnitWorld& world, int type) {
    IGAME::UnitCreateInfo info;
    info.renderContext = &world.frame;
    info.renderManager = &world.renderManager;
    info.lookupGrid = &world.grid;
    info.scene = &world.scene;
    info.spawn = &world;
    info.tankLibrary = &world.tanks;
    info.projectileLibrary = &world.projectiles;
    info.type = type;
    return info;
}

TEST_F(TankTest, ExactlyZeroHitPointsSurvivesAndEveryKillingHitSoundsAgain) {
    Tank* unit = world.AddUnit(kTank, 1, 0, 0);
    unit->screenPos.x = 0.25f;
    // Takes the unit from 100 hit points to exactly 0. Death needs a value below zero, so nothing
    // is reported yet.
    unit->Damage(nullptr, 100);
    EXPECT_EQ(unit->hitPoints, 0);
    EXPECT_TRUE(world.deadTanks.empty());
    EXPECT_EQ(unit->HealthBarColor(), 0xFFFF0000u);

    // This brings the unit to -0.01 and kills it. The next hit strikes a unit that is already dead
    // and is reported once more, so the dead list holds the same unit twice.
    unit->Damage(nullptr, 0.01f);
    unit->Damage(nullptr, 5);
    ASSERT_EQ(world.sound.played.size(), 2u);
    EXPECT_EQ(world.sound.played[0].path, "Sounds\\boom.wav");
    EXPECT_EQ(world.sound.played[0].copies, 5);
    // The pan is the unit's horizontal screen position, set by hand above.
    EXPECT_EQ(world.sound.played[0].pan, 0.25f);
    EXPECT_EQ(world.deadTanks.size(), 2u);

    world.DeleteDead();
    // Although listed twice, the unit must be deleted once; a second delete would touch freed
    // memory.
    EXPECT_EQ(world.deletedUnits, 1);
    EXPECT_TRUE(world.units.empty());
}

TEST_F(TankTest, HealthBarRunsFromGreenThroughYellowToRed) {
    // Colours are alpha, red, green, blue. Above half health red rises, below half green falls: at
    // 75 of 100 red is 2 * 0.25 * 255 = 127.5, cut to 0x7F, and at 25 green gets the same value.
    struct Case {
        float hitPoints;
        uint32_t color;
    } cases[] = {
        {100, 0xFF00FF00u}, {75, 0xFF7FFF00u}, {50, 0xFFFFFF00u},
        {25, 0xFFFF7F00u},  {0, 0xFFFF0000u},  {-30, 0xFFFF0000u},  // overkill stays red
        {250, 0xFF00FF00u},                                         // overheal stays green
    };
    Tank* unit = world.AddUnit(kTank, 1, 0, 0);
    for (const Case& c : cases) {
        unit->hitPoints = c.hitPoints;
        EXPECT_EQ(unit->HealthBarColor(), c.color) << c.hitPoints;
    }
}

TEST_F(TankTest, MarkerColoursBySideAndBlackForUnknownSides) {
    struct Case {
        int side;
        uint32_t color;
    } cases[] = {{0, 0xFFFFFFFFu}, {1, 0xFFFFFF00u}, {2, 0xFF0000FFu},
                 {3, 0xFFFF0000u}, {4, 0xFF000000u}, {-1, 0xFF000000u}};
    // Sides 4 and -1 lie just outside the known range at either end.
    for (const Case& c : cases) EXPECT_EQ(Tank::SideColor(c.side), c.color) << c.side;
}

TEST_F(TankTest, IsNearIsStrictAtFourSizes) {
    Tank* unit = world.AddUnit(kTank, 1, 10, 20);
    struct Case {
        float x, z;
        bool near;
    } cases[] = {{29.9f, 20, true}, {30, 20, false}, {-9.9f, 39.9f, true}, {10, 40, false}};
    // The limit is 4 * 5 = 20 on each axis separately. The point (-9.9, 39.9) is 19.9 away in both
    // x and z and counts as near, though its straight distance is about 28.
    for (const Case& c : cases) EXPECT_EQ(unit->IsNear(c.x, c.z), c.near) << c.x << "," << c.z;
}

TEST_F(TankTest, CreationFilesTheProxyAndSetsFlagsFromTheType) {
    Tank* tank = world.AddUnit(kTank, 2, 3, 4, 0.5f);
    Tank* house = world.AddUnit(kBuilding, 1, 50, 4);
    EXPECT_TRUE(world.grid.Holds(&tank->proxy));
    EXPECT_EQ(tank->proxy.GetOwner(), tank);
    // Tanks and buildings share one proxy kind in the grid; GetObjectKind tells them apart.
    EXPECT_EQ(tank->proxy.GetKind(), house->proxy.GetKind());
    // Compared as a whole, so an unexpected extra flag fails as well.
    EXPECT_EQ(tank->flags, Tank::FlagTurret | Tank::FlagCanMove);
    EXPECT_EQ(house->flags, 0u);
    EXPECT_EQ(tank->GetObjectKind(), 1);
    EXPECT_EQ(house->GetObjectKind(), 2);
    EXPECT_EQ(tank->hitPoints, 100);
    EXPECT_EQ(tank->home, I3D::Vector3(3, 0, 4));
    // The y of the 2D position is the world's z.
    EXPECT_EQ(tank->GetPos2D().y, 4);
    // Without a model source nothing goes to the render manager.
    EXPECT_FALSE(world.renderManager.Holds(&tank->hull));
}

TEST_F(TankTest, TypeWithoutModelOrUndefinedTypeIsRefusedAtCreation) {
    // Kept to show that refused creations, unknown ids included, add no entry to the library.
    int64_t count = world.tanks.Count();
    EXPECT_EQ(CreateError(InfoFor(world, kNoModel)), "Tank::Create#loading models: unit : type " +
                                                         std::to_string(kNoModel) +
                                                         " has no Model in Libs\\Tanks.ini");
    IGAME::UnitCreateInfo named = InfoFor(world, 4000);
    // The name goes between "unit " and the colon. Without one the message reads "unit : ", as in
    // the other two cases.
    named.name = "Scout";
    EXPECT_EQ(CreateError(named),
              "Tank::Create#loading models: unit Scout: type 4000 is not defined in "
              "Libs\\Tanks.ini");
    EXPECT_EQ(CreateError(InfoFor(world, -3)),
              "Tank::Create#loading models: unit : type -3 is not defined in Libs\\Tanks.ini");
    EXPECT_EQ(world.tanks.Count(), count);
}

TEST_F(TankTest, ModelsAndTexturesComeFromTheModelSource) {
    TestModels models;
    IGAME::UnitCreateInfo info = InfoFor(world, kTank);
    info.models = &models;
    Tank unit;
    unit.Create(info);
    // The order counts too: the hull is loaded before the turret.
    EXPECT_EQ(models.loaded, (std::vector<std::string>{"Models\\tank.x", "Models\\turret.x"}));
    EXPECT_EQ(models.textures.front(), "Textures\\camo.bmp");
    EXPECT_TRUE(world.renderManager.Holds(&unit.hull));
    EXPECT_TRUE(world.renderManager.Holds(&unit.turret));
    // The scene draws the hull as a model instance with the unit's matrix.
    I3D::RenderableModel& drawn = unit.hull;
    EXPECT_EQ(static_cast<void*>(drawn.model), &models.model);
    EXPECT_EQ(static_cast<void*>(drawn.texture), &models.texture);
    // The drawn instance points at the hull's own matrix and holds no copy, so a change to that
    // matrix shows without another update.
    EXPECT_EQ(drawn.world.get(), &unit.hull.world);
    EXPECT_EQ(drawn.GetOwner(), &unit);
    unit.Unlink();
    EXPECT_FALSE(world.renderManager.Holds(&unit.hull));
    EXPECT_FALSE(world.renderManager.Holds(&unit.turret));
    EXPECT_TRUE(unit.hull.removed);
}

TEST_F(TankTest, ATurretModelWithoutHasTurretLoadsNoTurret) {
    UnitWorld w{std::string(kTanksIni) +
                    "[t]\nID=30\nModel=h.x\nTurretModel=t.x\nSize=5\n"
                    "HitPoints=10\n",
                kProjectilesIni};
    TestModels models;
    w.models = &models;
    Tank* unit = w.AddUnit(30, 1, 0, 0);
    // The flag is set here although no turret was loaded, so it does not prove that a turret model
    // exists.
    EXPECT_TRUE(unit->flags & Tank::FlagTurret);
    EXPECT_EQ(models.loaded, std::vector<std::string>{"Models\\h.x"});
    EXPECT_FALSE(w.renderManager.Holds(&unit->turret));
}

TEST_F(TankTest, LoadFailuresNameTheirCause) {
    struct Case {
        bool failModel, textureText, missingTexture;
        const char* error;
    } cases[] = {
        {true, false, false, "Tank::Create#loading models: unit : type 1, Models\\tank.x"},
        {false, true, false, "Tank::Create#loading textures: TextureManager: broken"},
        {false, false, true, "Tank::Create#loading texture: Textures\\camo.bmp"},
    };
    for (const Case& c : cases) {
        // A new source for each case, so that exactly one failure is switched on at a time.
        TestModels models;
        models.failModel = c.failModel;
        models.textureText = c.textureText;
        models.missingTexture = c.missingTexture;
        IGAME::UnitCreateInfo info = InfoFor(world, kTank);
        info.models = &models;
        EXPECT_EQ(CreateError(info), c.error);
    }
}

TEST_F(TankTest, UnlinkScorchesTheGroundOnceAndForbidsPositionReads) {
    Tank* unit = world.AddUnit(kTank, 1, 100, 100);
    unit->Unlink();
    ASSERT_EQ(world.scene.marks.size(), 8u);
    for (const GroundMark& m : world.scene.marks) {
        EXPECT_EQ(m.amount, 16);
        EXPECT_EQ(m.radius, 2);
        // d < 100 * size * 0.014 = 7
        EXPECT_LT(std::hypot(m.x - 100, m.z - 100), 7.0f);
    }
    // The unit is out of the grid but not destroyed, so its members can still be read.
    EXPECT_FALSE(world.grid.Holds(&unit->proxy));
    try {
        unit->GetPos();
        // Reached only if GetPos returns without throwing, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "an unlinked unit reported its position";
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "Actor::GetPos#Access to unlinked Actor");
    }
    // A second Unlink must do nothing: the count stays at 8 marks and does not become 16.
    unit->Unlink();
    EXPECT_EQ(world.scene.marks.size(), 8u);
}

TEST_F(TankTest, ForgettingAUnitDropsItAsTargetAndEndsTheAttack) {
    Tank* a = world.AddUnit(kTank, 1, 0, 0);
    Tank* b = world.AddUnit(kTank, 2, 50, 0);
    Tank* c = world.AddUnit(kTank, 2, 60, 0);
    a->Attack(b);
    // target and attackTarget are separate. Forgetting c clears the first and leaves the attack on
    // b running; forgetting b ends the order.
    a->target = c;
    a->ForgetUnit(c);
    EXPECT_EQ(a->target, nullptr);
    EXPECT_EQ(a->OrderState(), IGAME::OrderAttack);
    a->ForgetUnit(b);
    EXPECT_EQ(a->attackTarget, nullptr);
    EXPECT_EQ(a->OrderState(), IGAME::OrderIdle);

    a->GoTo(500, 0);
    a->ForgetUnit(b);  // a driving unit keeps its order
    EXPECT_EQ(a->OrderState(), IGAME::OrderPath);
}

TEST_F(TankTest, ScreenTestsUseTheCamerasProjection) {
    // Screen x and y are a 64th of world x and z; the view depth is z.
    const float k = 1.0f / 64;
    world.frame.viewProjection = I3D::Matrix4::Scaling(k, 0, k);
    // Feeds world z into screen y. The scaling above has 0 for y, so height has no effect, and the
    // unit at (16, 32) lands at 16/64 = 0.25 and 32/64 = 0.5.
    world.frame.viewProjection.m[2][1] = k;
    Tank* unit = world.AddUnit(kTank, 2, 16, 32);  // screen (0.25, 0.5)
    struct Case {
        IGAME::ScreenRect rect;
        bool inside;
    } cases[] = {{{0.125f, 0.5f, 0.25f, 0.75f}, true},
                 {{0.125f, 0.5f, 0.75f, 0.25f}, true},  // y corners in either order
                 {{0.25f, 0.25f, 0.5f, 0.5f}, true},    // edges count
                 {{0.26f, 0.5f, 0.25f, 0.75f}, false},
                 {{0.125f, 0.5f, 0.51f, 0.75f}, false}};
    for (const Case& c : cases) EXPECT_EQ(unit->InRect(c.rect), c.inside) << c.rect.xmin;
    EXPECT_EQ(unit->screenPos.x, 0.25f);
    // One world unit is a 64th on screen, so 5/64 away is 5 units.
    EXPECT_NEAR(unit->ScreenDistance({0.25f + 5 * k, 0.5f}), 5.0f, 1e-4);
    // Moves the unit's view depth from 32 to -68, behind the camera. The distance is then a fixed
    // 10000, even for a point that matches its screen position exactly, so such a unit is not
    // picked as the closest.
    world.frame.view = I3D::Matrix4::Translation(0, 0, -100);
    EXPECT_EQ(unit->ScreenDistance({0.25f, 0.5f}), 10000.0f);
}

}  // namespace
}  // namespace korvex_test
