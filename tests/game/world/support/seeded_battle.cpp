/*
 * Sets up a repeatable tank battle in a DrawnWorld and reduces its state to one number. The
 * constructor swaps in its own unit, projectile and effect libraries, creates the mission on open
 * land, seeds the random numbers and spawns the units at the places BattleSpotOf gives. Step
 * advances by a fixed 0.05 s, and Checksum feeds counts, units, shells and patch textures into a
 * Hash in a fixed order. Ok() must be true before a caller steps the battle, hashes it or asks for
 * its world.
 */
#include "game/world/support/seeded_battle.h"

#include <cmath>
#include <cstring>

#include "engine/core/random.h"
#include "engine/resources/texture_level.h"
#include "engine/scene/terrain_painter.h"
#include "game/units/projectile.h"
#include "game/units/tank.h"
#include "game/world/support/drawn_world.h"

namespace korvex_test {

namespace {

// Front tanks reach every neighbour row; squad tanks only their own squad.
// Shells of the squads split into bomblets over their target; 100 hit
// points against 30, 20 and 15 per hit, so units die all through the run.
constexpr const char* kBattleTanks =
    "[front]\nID=1\nModel=tank.x\nTurretModel=turret.x\nHasTurret=true\nSize=5\n"
    "HitPoints=100\nShootRange=100\nProjectile=1\nTurretPitchY=1\nProjectileSpawnPosZ=2\n"
    "MaxSpeed=12\nDust=true\nDustPFX=14\n"
    "[squad]\nID=2\nModel=tank.x\nTurretModel=turret.x\nHasTurret=true\nSize=5\n"
    "HitPoints=100\nShootRange=40\nProjectile=2\nTurretPitchY=1\nProjectileSpawnPosZ=2\n"
    "MaxSpeed=12\n";

// Type 2 breaks into SplitNum = 3 shells of type 3; the IDs here must agree with the Projectile
// entries of the tanks.
constexpr const char* kBattleProjectiles =
    "[shell]\nID=1\nLaunchSpeed=100\nShotDelay=2\nHitAmount=30\nGroundHitPFX=11\nHitPFX=13\n"
    "HitPFXNum=2\nHitPFXSpread=1\nLaunchPFX=14\n"
    "[cluster]\nID=2\nLaunchSpeed=60\nShotDelay=3\nHitAmount=20\nSplit=true\nSplitDist=12\n"
    "SplitID=3\nSplitNum=3\nSplitSpeed=4\nSplitPFX=13\nGroundHitPFX=11\n"
    "[bomblet]\nID=3\nLaunchSpeed=40\nShotDelay=1\nHitAmount=15\nGroundHitPFX=11\n";

// IDs 11, 13 and 14 are the ones the tank and projectile texts refer to.
constexpr const char* kBattleEffects =
    "[ground]\nID=11\nLifeTime=0.5\n[hit]\nID=13\nLifeTime=0.4\nMovementY=2\n"
    "[launch]\nID=14\nLifeTime=0.3\n";

constexpr float kWorldHalf = 1024.0f;
constexpr int kPatchesPerSide = 8;

struct Hash {
    uint64_t value = 1469598103934665603ull;
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
    // Hashes the bits, so even 0.0 and -0.0 count as different.
    void Float(float f) { Bytes(&f, sizeof f); }
    void Int(int32_t i) { Bytes(&i, sizeof i); }
    void Vector(const I3D::Vector3& v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
};

void HashUnit(Hash& h, const IGAME::Tank& unit) {
    h.Vector(unit.hull.position);
    h.Float(unit.heading);
    h.Float(unit.turretAngle);
    h.Float(unit.gunPitch);
    h.Float(unit.hitPoints);
    h.Int(unit.OrderState());
    h.Int(unit.pathIndex);
    h.Vector(unit.waypoint);
    h.Vector(unit.destination);
    // Only whether a target exists goes in, since an address may change from run to run.
    h.Int(unit.target ? 1 : 0);
    h.Int(unit.attackTarget ? 1 : 0);
    h.Bytes(&unit.hull.world, sizeof unit.hull.world);
    h.Bytes(&unit.turret.world, sizeof unit.turret.world);
}

void HashProjectile(Hash& h, const IGAME::Projectile& shell) {
    h.Vector(shell.Position());
    h.Vector(shell.velocity);
    h.Int(shell.type ? shell.type->id : -1);
    h.Int(shell.owner);
}

void HashTexture(Hash& h, IDirect3DTexture8* texture) {
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        if (FAILED(texture->GetLevelDesc(UINT(level), &desc))) continue;
        I3D::LockedLevel locked(texture, UINT(level));
        if (!locked.Locked() || !locked.HasData()) continue;
        // Only Width texels of each row are read, which keeps padding between rows out of the sum.
        for (uint32_t y = 0; y < desc.Height; ++y)
            h.Bytes(locked.Row(y), size_t(desc.Width) * sizeof(uint32_t));
    }
}

}  // namespace

void AddOpenLand(IGAME::WorldDesc& desc) {
    // Two triangles make the square, split along the diagonal from (-1100, -1100) to (1100, 1100);
    // the second keeps id and pos1 of the first. 1100 reaches beyond kWorldHalf, 1024, on each
    // side.
    IGAME::MissionTerrainDsc land;
    land.id = 0;
    land.pos1X = -1100, land.pos1Z = -1100, land.pos2X = 1100, land.pos2Z = -1100;
    land.pos3X = 1100, land.pos3Z = 1100;
    desc.terrainDescs.Append(land);
    land.pos2X = 1100, land.pos2Z = 1100, land.pos3X = -1100, land.pos3Z = 1100;
    desc.terrainDescs.Append(land);
}

BattleSpot BattleSpotOf(int i, int units, BattleLayout layout) {
    BattleSpot spot;
    if (layout == BattleLayout::kSquads) {
        // 24 units make 4 squads, 2 per side. Unit 8 is member 2 of squad 1: row 0, x = (1 - 1) *
        // 68 + 24 = 24, z = (0 - 1) * 68 = -68.
        int squadsPerSide = int(std::ceil(std::sqrt(std::ceil(units / 6.0))));
        int squad = i / 6, member = i % 6;
        spot.row = member / 3;
        spot.x = (float(squad % squadsPerSide) - float(squadsPerSide) * 0.5f) * 68 +
                 float(member % 3) * 12;
        spot.z = (float(squad / squadsPerSide) - float(squadsPerSide) * 0.5f) * 68 +
                 float(spot.row) * 12;
        return spot;
    }
    // 9 units give a side of 3, so unit 4 stands in row 1 at x = z = (1 - 1.5) * 20 = -10. units
    // must be at least 1, or i / side divides by zero.
    int side = int(std::ceil(std::sqrt(double(units))));
    spot.row = i / side;
    spot.x = (float(i % side) - float(side) * 0.5f) * 20;
    spot.z = (float(spot.row) - float(side) * 0.5f) * 20;
    return spot;
}

SeededBattle::SeededBattle(int units, BattleLayout layout)
    : drawn_(std::make_unique<DrawnWorld>()) {
    // These replace the libraries DrawnWorld has written and must be in place before world.Create.
    drawn_->folder.Write("Libs/Tanks.ini", kBattleTanks);
    drawn_->folder.Write("Libs/Projectiles.ini", kBattleProjectiles);
    drawn_->folder.Write("Libs/ParticleEffects.ini", kBattleEffects);
    if (!drawn_->Ok()) return;

    IGAME::WorldDesc desc;
    desc.renderContext = &drawn_->context;
    AddOpenLand(desc);
    IGAME::MissionWay way;
    way.id = 1;
    way.pos1X = -700, way.pos1Z = -300, way.pos2X = 700, way.pos2Z = 300;
    desc.ways.Append(way);
    desc.seed = 1;
    IGAME::World& world = *drawn_->world;
    world.Create(desc);
    // Seeding after Create lets spawns and steps start from the same random state, however many
    // numbers Create drew.
    I3D::SeedRandom(4711);

    for (int i = 0; i < units; ++i) {
        BattleSpot spot = BattleSpotOf(i, units, layout);
        float x = spot.x, z = spot.z;
        // Every fifth unit drives towards the enemy, leaving tracks.
        float ahead = layout == BattleLayout::kSquads ? 18.0f : 30.0f;
        bool north = spot.row % 2 == 0;
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnUnit;
        r.type = layout == BattleLayout::kSquads ? 2 : 1;
        r.owner = north ? 2 : 1;
        r.position = {x, world.Terrain().GetHeight(x, z), z};
        r.heading = north ? 0.0f : 3.1415927f;
        if (i % 5 == 0) {
            r.order = IGAME::SpawnOrderGoTo;
            r.targetX = x + 3;
            // The goal lies beyond the facing row, 18 against a gap of 12 in squads and 30 against
            // 20 in the front.
            r.targetZ = z + (north ? ahead : -ahead);
        }
        world.Spawn().ISpawn(r);
    }
}

// Defaulted here because the header only declares DrawnWorld, and unique_ptr needs the full type
// to delete it.
SeededBattle::~SeededBattle() = default;

bool SeededBattle::Ok() const {
    return drawn_->Ok();
}

IGAME::World& SeededBattle::World() const {
    return *drawn_->world;
}

void SeededBattle::Step() {
    drawn_->Step(0.05f);
}

uint64_t SeededBattle::Checksum() const {
    Hash h;
    const IGAME::World& world = *drawn_->world;
    h.Int(world.Tanks().Count());
    for (const IGAME::Tank* unit : world.Tanks()) HashUnit(h, *unit);
    h.Int(world.Projectiles().Count());
    for (const IGAME::Projectile* shell : world.Projectiles()) HashProjectile(h, *shell);
    h.Int(world.ParticleEffects().Count());
    I3D::QuadTree& tree = drawn_->scene->Tree();
    // Must come before the textures are read, because HashTexture takes in the smaller levels as
    // well as the top one.
    tree.UpdatePatchMipmaps();
    const float patch = 2 * kWorldHalf / kPatchesPerSide;
    for (int row = 0; row < kPatchesPerSide; ++row) {
        for (int column = 0; column < kPatchesPerSide; ++column) {
            // Aims at the middle of each 256 unit patch, from -896 to 896, so that no lookup falls
            // on a border. A patch without a texture adds nothing.
            float x = -kWorldHalf + (float(column) + 0.5f) * patch;
            float z = -kWorldHalf + (float(row) + 0.5f) * patch;
            if (IDirect3DTexture8* texture = tree.PatchTextureAt(x, 0, z)) HashTexture(h, texture);
        }
    }
    return h.value;
}

}  // namespace korvex_test
