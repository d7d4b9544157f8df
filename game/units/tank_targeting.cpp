// Target search, calls for help, aiming the turret and gun on a ballistic
// arc, and firing single shots and bursts.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/random.h"
#include "game/units/ballistics.h"
#include "game/units/projectile_library.h"
#include "game/units/scratch_object_list.h"
#include "game/units/tank.h"
#include "game/units/tank_library.h"
#include "game/units/unit_matrices.h"
#include "game/units/unit_scene.h"

namespace IGAME {

using I3D::Vector3;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHelpRadius = 200.0f;

// The cast is unchecked, so object must come from a query for CIPosMgr::Kind(), as it does in
// Search and CallForHelp.
Tank* UnitOf(I3D::ManagedObject* object) {
    return static_cast<Tank::CIPosMgr*>(object)->Unit();
}

}  // namespace

// Returns the first enemy in the query's order, which need not be the nearest. Own, neutral and
// unlinked units are passed over.
Tank* Tank::Search() {
    if (!create.spawn) return nullptr;
    ScratchObjectList scratch;
    ObjectList& near = *scratch;
    create.spawn->QueryRadiusOfKind(hull.position, type->shootRange, near, CIPosMgr::Kind());
    for (int32_t i = 0; i < near.Count(); ++i) {
        Tank* unit = UnitOf(near[i]);
        if (unit->owner == owner || unit->owner == SideNeutral || unit->unlinked) continue;
        return unit;
    }
    return nullptr;
}

// The unit itself is among the idle comrades it calls.
void Tank::CallForHelp(Tank* attacker) {
    if (!attacker || attacker->owner == owner || !create.spawn) return;
    // Spares the radius query when nobody on this side is idle; without a census the query runs.
    if (create.idleCensus && create.idleCensus->NoneIdle(owner)) return;
    ScratchObjectList scratch;
    ObjectList& near = *scratch;
    create.spawn->QueryRadiusOfKind(hull.position, kHelpRadius, near, CIPosMgr::Kind());
    for (int32_t i = 0; i < near.Count(); ++i) {
        Tank* unit = UnitOf(near[i]);
        if (unit->orderState_ == OrderIdle && unit->owner == owner && !unit->unlinked)
            unit->Attack(attacker);
    }
}

UnitPivots Tank::Pivots() const {
    // Filled by position: all four are vectors, so a swapped pair would still compile but turn
    // parts about the wrong points.
    return {type->turnPivot, type->pitchRollPivot, type->turretTurnPivot, type->turretPitchPivot};
}

UnitPoseCache::GunFrameAtOrigin Tank::GunFrameAtOrigin() const {
    Vector3 normal(0, 1, 0);
    if (create.scene) normal = poses_.Normal(*create.scene, hull.position.x, hull.position.z);
    return poses_.GunAtOriginInverted(Pivots(), heading, normal, turretAngle, gunPitch);
}

// The same gun frame as GunFrameAtOrigin, without the inverse firing has no
// use for.
I3D::Matrix4 Tank::GunAtOrigin() const {
    Vector3 normal(0, 1, 0);
    if (create.scene) normal = poses_.Normal(*create.scene, hull.position.x, hull.position.z);
    return poses_.GunAtOrigin(Pivots(), heading, normal, turretAngle, gunPitch);
}

void Tank::Aim(const Vector3& point) {
    const UnitPoseCache::GunFrameAtOrigin frame = GunFrameAtOrigin();
    // A degenerate gun frame cannot be aimed in; the rates stay as they are.
    if (!frame.invertible) return;
    const I3D::Matrix4& gun = frame.gun;
    const I3D::Matrix4& inverse = frame.inverse;
    Vector3 muzzle = hull.position + I3D::TransformCoord(type->projectileSpawnPos, gun);
    Vector3 aim;
    if (attackTarget)
        aim = attackTarget->GetPos() - muzzle;
    else if (target)
        aim = target->GetPos() - muzzle;
    else
        aim = point - hull.position;
    // Saved before BallisticAim replaces aim; its sign picks up or down when the aim has no
    // horizontal part.
    float rise = aim.y;
    float v = I3D::Length(I3D::TransformNormal(Vector3(0, 0, projectileType->launchSpeed), gun));
    float d = std::sqrt(aim.x * aim.x + aim.z * aim.z);
    aim = BallisticAim(aim, v, projectileType->shootHigh);

    // In the gun's own frame the angles below are what is still left to turn, not absolute
    // headings.
    Vector3 a = I3D::TransformCoord(aim, inverse);
    float yaw = NearestTurn(HeadingOf(a.x, a.z));
    // The rate grows with the error up to a cap of pi: a yaw of 0.1 gives 1.6, and from pi/16
    // (about 0.196) on the cap holds.
    turretRate = std::clamp(16.0f * yaw, -kPi, kPi);

    float flat = std::sqrt(a.x * a.x + a.z * a.z);
    float pitch;
    // The division needs a nonzero flat; without one the aim lies along the gun frame's vertical
    // and only its sign counts.
    if (d != 0 && flat != 0)
        pitch = std::atan(a.y / flat);
    else if (d != 0 && a.y != 0)
        pitch = a.y > 0 ? kPi / 2 : -kPi / 2;
    else
        pitch = rise > 0 ? kPi / 2 : -kPi / 2;
    gunPitchRate = std::clamp(10.0f * pitch, -kPi, kPi);
}

void Tank::FireStep(bool think, int& step) {
    if (!type->canShoot) return;
    float now = Now();
    float elapsed = now - lastShotTime;
    // With a burstNumber of 3, burstIndex runs 0, 1, 2, 0: the second and third shots may follow
    // after burstDelay, while the first of the next burst has to wait out shotDelay.
    bool allowed = elapsed > projectileType->shotDelay ||
                   (type->burst && burstIndex != 0 && elapsed > type->burstDelay);
    if (!allowed) return;

    auto attackInRange = [&] {
        return orderState_ == OrderAttack && attackTarget &&
               I3D::Length(attackTarget->GetPos() - hull.position) <= type->shootRange;
    };
    if (think && !attackInRange()) {
        // Cleared before the search, so that an empty result stops the fire instead of keeping an
        // old target.
        target = nullptr;
        if (Tank* found = Search()) {
            target = found;
            CallForHelp(found);
        }
    }
    // Tested again because CallForHelp may have called Attack on this very unit.
    if (attackInRange()) target = attackTarget;
    if (!target) return;
    Fire(step);
}

void Tank::Fire(int& step) {
    step = 40;
    const ProjectileType& shell = *projectileType;
    lastShotTime = Now();
    // Backdates the shot by up to 0.499 of shotDelay, so that single shots are unevenly spaced: a
    // remainder of 250 allows the next one after 0.75 of the delay. Bursts keep their exact
    // timing.
    if (!type->burst) lastShotTime -= float(I3D::Random() % 500) * shell.shotDelay * 0.001f;

    I3D::Matrix4 gun = GunAtOrigin();
    Vector3 offset;
    int32_t count = std::max(type->burstNumber, 0);
    if (type->burst && count != 0) {
        // Centres the burst on the spawn point: a count of 3 gives -1, 0 and 1 times the
        // displacement. The index advances only after its offset is taken.
        offset = type->burstDisplacement * (float(burstIndex) - float(count - 1) * 0.5f);
        burstIndex = (burstIndex + 1) % count;
    }
    Vector3 muzzle = hull.position + I3D::TransformCoord(offset + type->projectileSpawnPos, gun);
    Vector3 velocity = I3D::TransformNormal(Vector3(0, 0, shell.launchSpeed), gun);

    SpawnRequest shot;
    shot.kind = SpawnProjectile;
    shot.type = type->projectile;
    shot.owner = owner;
    shot.position = muzzle;
    shot.direction = velocity;
    shot.target = target;
    shot.shooter = this;
    Spawn(shot);

    step = 41;
    if (shell.launchPfx != 0) {
        SpawnRequest flash;
        flash.kind = SpawnParticleEffect;
        flash.type = shell.launchPfx;
        flash.position = muzzle;
        Spawn(flash);
    }
}

}  // namespace IGAME
