/*
 * Exercises a world's life from creating a mission, through spawning, updating and deleting
 * objects, to the errors it reports. Most tests let the fixture create a mission, hand a
 * SpawnRequest to ISpawn and then call Step; deletions asked for before or during a step show in
 * the lists after it. The mission has to exist before anything is spawned. Two scenes that throw
 * replace the default one to check what a failure leaves behind, and they are declared ahead of
 * the fixture because the world keeps using them until it is destroyed.
 */
#include "game/world/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/exceptions.h"
#include "tests/game/world/support/world_fixture.h"

namespace {

using I3D::Vector3;
using IGAME::SpawnRequest;
using IGAME::Tank;
using korvex_test::WorldFixture;

// Copies each text into a string, so the list does not depend on how long the sender keeps its
// pointer valid.
struct Texts : IEV::EventListener<const char*> {
    void OnEvent(const char* text) override { seen.push_back(text); }
    std::vector<std::string> seen;
};

// Steps are compared by text and by order, so adding, renaming or moving a step in creation means
// changing this list.
TEST(WorldCreate, ReportsEveryStepInOrder) {
    WorldFixture w;
    Texts texts;
    w.world->AddListener(&texts);
    w.world->Init3D(true);
    EXPECT_TRUE(texts.seen.empty()) << "nothing to re-create before the first mission";
    w.CreateMission();
    const std::vector<std::string> expected = {"World: initializing",
                                               "World: collecting garbage",
                                               "World: creating surface",
                                               "World: loading libraries",
                                               "World: creating airfields and plains",
                                               "World: creating quadtree",
                                               "World: adding tanks to quadtree",
                                               "World: adding decals to quadtree",
                                               "World: creating lookup table",
                                               "World: tool renderers",
                                               "World: creating trees",
                                               "World: creating minimap",
                                               "World: initializing 3d stuff",
                                               "World: init 3d: mouse",
                                               "World: done"};
    EXPECT_EQ(texts.seen, expected);

    // Emptied so that the count covers the second run alone. Creation announced just the mouse
    // step of the 3D set-up; a later Init3D goes through 11 steps, from the tanks to the mouse.
    texts.seen.clear();
    w.world->Init3D(true);
    ASSERT_EQ(texts.seen.size(), 11u);
    EXPECT_EQ(texts.seen.front(), "World: init 3d: tanks");
    EXPECT_EQ(texts.seen[5], "World: init 3d: airfields");
    EXPECT_EQ(texts.seen.back(), "World: init 3d: mouse");
}

TEST(WorldCreate, AMissionWithoutAirfieldsOrPlainsKeepsTheBareTerrain) {
    WorldFixture w;
    IGAME::WorldDesc desc;
    desc.seed = 31;
    w.world->Create(desc);
    I3D::Terrain bare;
    // Built with the same seed, 31, as the mission. The heights are compared exactly, so they
    // match only if the world passes equivalent arguments and nothing reshapes the ground
    // afterwards.
    bare.Create(256, 256, 64, 64, 2048, nullptr, 0, nullptr, 0, 31);
    EXPECT_EQ(w.world->Terrain().Heights(), bare.Heights());

    IGAME::WorldPlain plain{100, 100, 30};
    // The description is reused with the seed unchanged, so the plain is the one difference
    // between the two creations. The second Create also has to replace the terrain of the first.
    desc.plains.Append(plain);
    w.world->Create(desc);
    EXPECT_NE(w.world->Terrain().Heights(), bare.Heights()) << "a plain smooths the ground";
}

TEST(WorldCreate, AMissingLibraryEndsCreationWithTheReadersText) {
    WorldFixture w;
    // Removed before the mission is created, since the libraries are read during creation. The
    // reader's own text, which names the file, must come through instead of being replaced by a
    // step number.
    std::filesystem::remove(w.folder_ / "Libs/Projectiles.ini");
    try {
        w.CreateMission();
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_NE(std::string(e.Text()).find("Projectiles.ini"), std::string::npos) << e.Text();
    }
}

class WorldSpawn : public testing::Test {
  protected:
    void SetUp() override { w.CreateMission(); }
    // Only fills in the request; the caller passes it to ISpawn. Both units may be null, and
    // without a shooter the shell belongs to side 0.
    SpawnRequest Shell(Tank* shooter, Tank* target, const Vector3& at) {
        SpawnRequest r;
        r.kind = IGAME::SpawnProjectile;
        r.type = 1;
        r.owner = shooter ? shooter->owner : 0;
        r.shooter = shooter;
        r.target = target;
        r.position = at;
        return r;
    }
    WorldFixture w;
};

TEST_F(WorldSpawn, AGoToOrderSendsTheUnitAndMakesItsHomeThere) {
    Tank* unit =
        w.SpawnUnit(korvex_test::kRunnerType, 3, 0, 0, "scout", IGAME::SpawnOrderGoTo, 100, 50);
    ASSERT_NE(unit, nullptr);
    EXPECT_NE(unit->OrderState(), IGAME::OrderIdle);
    EXPECT_FLOAT_EQ(unit->destination.x, 100);
    EXPECT_FLOAT_EQ(unit->destination.z, 50);
    // The home takes its height from the terrain at the destination, not from where the unit was
    // spawned.
    EXPECT_EQ(unit->home, Vector3(100, w.world->Terrain().GetHeight(100, 50), 50));
    // The mission starts without units, so the first one spawned gets index 0 on the minimap.
    EXPECT_EQ(w.world->GetMinimap().Objects().Find(unit), 0);

    Tank* plane = w.SpawnUnit(korvex_test::kAirplaneType, 2, -300, -300, "p",
                              IGAME::SpawnOrderFlyTo, 300, -300, 1.5707964f);
    EXPECT_EQ(plane->OrderState(), IGAME::OrderApproach);
    Tank* idle = w.SpawnUnit(korvex_test::kRunnerType, 2, 10, 10, "idle", 2, 100, 100);
    EXPECT_EQ(idle->OrderState(), IGAME::OrderIdle) << "order 2 is no order";
}

TEST_F(WorldSpawn, UnknownKindsChangeNothing) {
    // None of these values is a known kind. Each must be ignored without an exception and without
    // adding to any of the three lists.
    for (int kind : {0, 4, 7, -1}) {
        SpawnRequest r;
        r.kind = kind;
        w.world->Spawn().ISpawn(r);
    }
    EXPECT_EQ(w.world->Tanks().Count(), 0);
    EXPECT_EQ(w.world->Projectiles().Count(), 0);
    EXPECT_EQ(w.world->ParticleEffects().Count(), 0);
}

TEST_F(WorldSpawn, AUnitThatCannotBeCreatedLeavesNoTrace) {
    try {
        w.SpawnUnit(99, 2, 0, 0, "ghost");  // no such type: no hull model
        FAIL();
    } catch (const IEX::TextException& e) {
        // The text names the failed step, the unit and its type, so a mission's author can find
        // the faulty entry.
        EXPECT_STREQ(e.Text(),
                     "Tank::Create#loading models: unit ghost: type 99 is not defined in "
                     "Libs\\Tanks.ini");
    }
    EXPECT_EQ(w.world->Tanks().Count(), 0);
    EXPECT_EQ(w.world->GetMinimap().Objects().Count(), 0);
    // An update after the failure would trip over a half-made unit still listed somewhere.
    w.Step();
}

TEST_F(WorldSpawn, AShellWithoutTargetGoesAtItsFirstUpdate) {
    // Spawning succeeds even with no target; the shell is listed until the update finds it has
    // nothing to fly at.
    w.world->Spawn().ISpawn(Shell(nullptr, nullptr, {0, 50, 0}));
    ASSERT_EQ(w.world->Projectiles().Count(), 1);
    w.Step();
    EXPECT_EQ(w.world->Projectiles().Count(), 0);
}

TEST_F(WorldSpawn, EffectsRunTheirCourseAndAreDeleted) {
    SpawnRequest r;
    r.kind = IGAME::SpawnParticleEffect;
    r.type = 11;  // lifetime 0.5
    r.delay = 0.25f;
    r.position = {5, 5, 5};
    w.world->Spawn().ISpawn(r);
    ASSERT_EQ(w.world->ParticleEffects().Count(), 1);
    // A default step is 0.05 s, so 14 steps make 0.7 s, short of delay plus lifetime, 0.25 + 0.5 =
    // 0.75. The step of 0.1 brings it to 0.8, far enough past the end that rounding does not
    // matter.
    for (int i = 0; i < 14; ++i) w.Step();  // 0.7 s: not yet 0.75
    EXPECT_EQ(w.world->ParticleEffects().Count(), 1);
    w.Step(0.1f);
    EXPECT_EQ(w.world->ParticleEffects().Count(), 0);
}

// A shooterDistance of 0 has a special meaning: the victim itself is named as the shooter.
struct FriendlyFireCase {
    const char* what;
    int shooterSide;
    float shooterDistance;
    bool hurts;
};

// Inherits the mission set-up and Shell, and since each row runs as its own test, damage never
// carries over from one row to the next.
class WorldFriendlyFire : public WorldSpawn,
                          public testing::WithParamInterface<FriendlyFireCase> {};

TEST_P(WorldFriendlyFire, ShotsSpareFriendsCloseToTheirShooter) {
    const FriendlyFireCase& c = GetParam();
    Tank* victim = w.SpawnUnit(korvex_test::kBuildingType, 2, 0, 0, "victim");
    Tank* shooter =
        w.SpawnUnit(korvex_test::kBuildingType, c.shooterSide, c.shooterDistance, 0, "shooter");
    // One unit above the victim's position, close enough to hit within the single step of 0.01 s.
    Vector3 at = victim->GetPos() + Vector3(0, 1, 0);
    w.world->Spawn().ISpawn(Shell(c.shooterDistance == 0 ? victim : shooter, victim, at));
    w.Step(0.01f);
    // The building starts with 50 hit points, so anything below that means the shell did damage.
    EXPECT_EQ(victim->hitPoints < 50, c.hurts) << c.what;
}

// The rows at 31.5 and 40 lie on either side of the limit of 32. At the same distance of 20 a
// shooter of side 2 is spared and one of side 1 is not, so both side and distance count.
INSTANTIATE_TEST_SUITE_P(Table, WorldFriendlyFire,
                         testing::Values(FriendlyFireCase{"friend within 32", 2, 20, false},
                                         FriendlyFireCase{"friend just within 32", 2, 31.5f, false},
                                         FriendlyFireCase{"friend at 40", 2, 40, true},
                                         FriendlyFireCase{"enemy next to it", 1, 20, true},
                                         FriendlyFireCase{"its own shot", 2, 0, false}));

TEST_F(WorldSpawn, AShellHittingAUnitAndTheGroundIsDeletedOnceAndStillHurts) {
    Tank* victim = w.SpawnUnit(korvex_test::kBuildingType, 2, 0, 0, "victim");
    Tank* shooter = w.SpawnUnit(korvex_test::kBuildingType, 1, 200, 0, "shooter");
    // Half a unit below the victim's position, the shell meets the unit and the ground in the same
    // step, and both contacts want it gone.
    w.world->Spawn().ISpawn(Shell(shooter, victim, victim->GetPos() - Vector3(0, 0.5f, 0)));
    w.Step(0.01f);
    EXPECT_EQ(w.world->Projectiles().Count(), 0);
    // One hit takes 30 of the 50 hit points; a second hit from the same shell would leave less
    // than 20.
    EXPECT_FLOAT_EQ(victim->hitPoints, 20);
}

TEST_F(WorldSpawn, AUnitKilledTwiceInOneStepIsDeletedOnceAndForgotten) {
    Tank* victim = w.SpawnUnit(korvex_test::kWeakType, 2, 0, 0, "victim");
    Tank* attacker = w.SpawnUnit(korvex_test::kTankType, 1, 60, 0, "attacker");
    Tank* other = w.SpawnUnit(korvex_test::kTankType, 1, 0, 60, "other");
    attacker->Attack(victim);
    // Set directly, because target is a separate pointer from the attackTarget that Attack fills,
    // and both must be cleared when the victim goes.
    other->target = victim;
    w.world->Select(victim);
    Vector3 at = victim->GetPos() + Vector3(0, 1, 0);
    // Either shell alone is enough to kill the weak unit, so its death is reported twice before
    // the deletion takes place.
    w.world->Spawn().ISpawn(Shell(attacker, victim, at));
    w.world->Spawn().ISpawn(Shell(other, victim, at));
    // A third shell still flies at it from afar.
    w.world->Spawn().ISpawn(Shell(attacker, victim, {300, 80, 300}));
    w.Step(0.01f);
    // From here on each check covers one place that referred to the victim: the name search, the
    // unit list, the selection, the minimap, both kinds of target and the shell in flight. One
    // missed would keep a pointer to a deleted unit.
    EXPECT_EQ(w.world->FindUnitByName("victim"), nullptr);
    EXPECT_EQ(w.world->Tanks().Count(), 2);
    EXPECT_EQ(w.world->Selection().Count(), 0);
    EXPECT_EQ(w.world->GetMinimap().Objects().Count(), 2);
    EXPECT_EQ(attacker->attackTarget, nullptr);
    EXPECT_EQ(attacker->OrderState(), IGAME::OrderIdle);
    EXPECT_EQ(other->target, nullptr);
    ASSERT_EQ(w.world->Projectiles().Count(), 1);
    // The shell outlives its target but loses the reference, and so ends like a shell spawned
    // without one.
    EXPECT_EQ(w.world->Projectiles().Data()[0]->targetMode, IGAME::TargetNone);
    w.Step(0.01f);
    EXPECT_EQ(w.world->Projectiles().Count(), 0) << "removed at its next update";
}

TEST_F(WorldSpawn, RepeatedDeletionRequestsDeleteOnce) {
    Tank* unit = w.SpawnUnit(korvex_test::kBuildingType, 2, 0, 0, "u");
    // Requests are collected and carried out during the step, so the same pointer can arrive
    // several times and must be deleted once.
    for (int i = 0; i < 3; ++i) w.world->Spawn().RequestUnitDeletion(unit);
    w.world->Spawn().ISpawn(Shell(nullptr, nullptr, {0, 50, 0}));
    // The pointer is good only until the step below, which deletes the shell. Having no target,
    // the shell would also be removed by its own first update, on top of the two requests.
    IGAME::Projectile* shell = w.world->Projectiles().Data()[0];
    w.world->Spawn().RequestProjectileDeletion(shell);
    w.world->Spawn().RequestProjectileDeletion(shell);
    w.Step();
    EXPECT_EQ(w.world->Tanks().Count(), 0);
    EXPECT_EQ(w.world->Projectiles().Count(), 0);
}

TEST_F(WorldSpawn, QueriesWalkTheUnitsInListOrder) {
    Tank* first = w.SpawnUnit(korvex_test::kBuildingType, 1, 10, 10, "Depot");
    w.SpawnUnit(korvex_test::kBuildingType, 2, 20, 20, "depot");
    w.SpawnUnit(korvex_test::kBuildingType, 2, 50, 10, "far");
    // The search ignores case, so two units match; the one spawned first wins.
    EXPECT_EQ(w.world->FindUnitByName("DEPOT"), first);
    EXPECT_EQ(w.world->FindUnitByName("none"), nullptr);
    EXPECT_EQ(w.world->CountUnitsOfSide(2), 2);
    EXPECT_EQ(w.world->CountUnitsOfSide(3), 0);
    // The units of side 2 stand at (20, 20) and (50, 10). A rectangle from x = 20 loses the first
    // and keeps the second, giving 1; one from z = 20 has the first on its edge and the second
    // outside, giving 0. The unit of side 1 at (10, 10) must never be counted.
    struct Rect {
        float x1, z1, x2, z2;
        int side2;
    };
    // Strict on all four sides.
    for (const Rect& r : {Rect{0, 0, 100, 100, 2}, Rect{20, 0, 100, 100, 1}, Rect{0, 0, 50, 100, 1},
                          Rect{0, 20, 100, 100, 0}, Rect{0, 0, 100, 10, 0}})
        EXPECT_EQ(w.world->CountUnitsInRect(2, r.x1, r.z1, r.x2, r.z2), r.side2)
            << r.x1 << " " << r.z1 << " " << r.x2 << " " << r.z2;
}

TEST_F(WorldSpawn, CameraOperationsKeepTheCameraInsideAndMarkTheView) {
    // Clears a mark that creating the mission may have left, so the next check sees the move
    // alone. Taking the mark also resets it, which is why the second call after the move returns
    // false.
    w.world->TakeCameraMoved();
    w.world->MoveCamera({5000, 0, 0});
    EXPECT_TRUE(w.world->TakeCameraMoved());
    EXPECT_FALSE(w.world->TakeCameraMoved());
    // The camera stops short of the requested 5000, at 921.6, which is 0.45 * 2048.
    EXPECT_FLOAT_EQ(w.world->Camera().Position().x, 921.6f);
    w.world->TurnCamera({-1, 0, 0});
    // Pitch is held at 0, so the camera cannot be tilted up past level.
    EXPECT_EQ(w.world->Camera().Angles().x, 0);
    w.world->AddForce(w.world->Camera().Position() + Vector3(100, 0, 0), {0, 5, 0});
    // At a distance of 100 a tenth of the force arrives: 5 * 0.1 = 0.5.
    EXPECT_FLOAT_EQ(w.world->Camera().Shake().y, 0.5f);
    // Called for its side effect: taking the view uses up the shake, so it lasts one frame.
    w.world->TakeViewMatrix();
    EXPECT_EQ(w.world->Camera().Shake(), Vector3());
}

}  // namespace

namespace {

TEST(WorldProfile, TimesThePhysicsSectionsByName) {
    WorldFixture w;
    w.CreateMission();
    w.SpawnUnit(korvex_test::kTankType, 2, 0, 0, "a");
    w.Step();
    I3D::SectionProfile& p = w.world->PhysicsProfile();
    ASSERT_EQ(p.Count(), 7);
    // Sections are read by index, so their order matters as much as their names.
    const char* names[] = {"tank", "lines", "projectiles", "collisions", "trees", "pfx", "delete"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(p.Get(i).name, names[i]);
        // Timings differ from run to run, so the check only rules out negative ones.
        EXPECT_GE(p.Get(i).accumulator, 0);
    }
    EXPECT_EQ(w.world->RenderProfile().Get(2).name, "particle effects");
}

}  // namespace

namespace {

// Builds the scene by throwing something that is not a text.
class FailingScene : public IGAME::EmptyWorldScene {
  public:
    // Throws an int, which no handler for text exceptions catches, so the world has to build a
    // text of its own from the step it had reached.
    void Build(I3D::TerrainInterface&) override {
        if (failBuild) throw 7;
    }
    // Throws regardless of failBuild, so the second CreateMission can only succeed if creation
    // does not call it.
    void Init3D(bool) override { throw 8; }
    bool failBuild = true;
};

TEST(WorldCreate, OtherFailuresNameTheStepReached) {
    FailingScene scene;
    WorldFixture w;
    w.world = std::make_unique<IGAME::World>(&scene);
    try {
        w.CreateMission();
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "World::Create#11");
    }
    scene.failBuild = false;
    // The same world is used again after the failure, so an aborted creation must leave it fit for
    // another.
    w.CreateMission();
    try {
        w.world->Init3D(true);
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "World::Init3D#3");
    }
    // Destroys the world while the scene it points to still exists.
    w.world.reset();
}

TEST(WorldCreate, AirfieldsPlainsAndWaysFarOffOrNotNumbersAreHarmless) {
    WorldFixture w;
    // NaN slips through comparisons, and 1e30 or infinity does not fit an integer, so a grid index
    // computed from any of them without a check would be undefined.
    IGAME::MissionAirfield wild[3];
    wild[0].posX = NAN;
    wild[1].posX = 1e30f, wild[1].posZ = -1e30f;
    wild[2].posX = INFINITY;
    IGAME::WorldDesc desc;
    // The list holds pointers into wild, so the array must stay alive while the world reads them.
    for (auto& a : wild) desc.airfields.Append(&a);
    desc.plains.Append({NAN, 0, 10});
    desc.plains.Append({0, 0, NAN});
    desc.plains.Append({1e30f, 0, 1e30f});
    IGAME::MissionWay way;
    way.pos1X = -1e30f, way.pos2X = 1e30f;
    desc.ways.Append(way);
    w.world->Create(desc);
    // The way runs from -1e30 to 1e30 in x, yet it must not keep trees from growing everywhere.
    EXPECT_GT(w.world->Trees().Count(), 0);
    w.Step();
}

}  // namespace

namespace {

// A scene that refuses to file anything, with something that is not a text.
class RefusingScene : public IGAME::EmptyWorldScene {
  public:
    struct Refuse : I3D::SpaceManagerInterface {
        // Throws a double while armed. It starts disarmed so that the mission itself can be
        // created.
        void Add(I3D::ManagedObject*) override {
            if (armed) throw 3.5;
        }
        void Remove(I3D::ManagedObject*) override {}
        void Update(I3D::ManagedObject*) override {}
        bool armed = false;
    } files;
    I3D::SpaceManagerInterface* SpaceManager() override { return &files; }
};

TEST(WorldSpawnFailure, AnEffectThatCannotBeFiledIsRemovedAndTheStepNamed) {
    RefusingScene scene;
    WorldFixture w;
    w.world = std::make_unique<IGAME::World>(&scene);
    w.CreateMission();
    // Armed after creation, so the effect below is the first object to be refused.
    scene.files.armed = true;
    SpawnRequest r;
    r.kind = IGAME::SpawnParticleEffect;
    r.type = 11;
    try {
        w.world->Spawn().ISpawn(r);
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "exception in World::CISpawn::ISpawn#3");
    }
    // The effect must leave the list again when filing fails, or the next step would update an
    // object that was never filed.
    EXPECT_EQ(w.world->ParticleEffects().Count(), 0);
    scene.files.armed = false;
    w.Step();
    w.world.reset();
}

}  // namespace
