// The per-frame update of a unit: orders, steering, movement over ground,
// water and through the air, collisions, track marks, dust and matrices.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/step_guard.h"
#include "game/units/projectile_library.h"
#include "game/units/scratch_object_list.h"
#include "game/units/tank.h"
#include "game/units/tank_library.h"
#include "game/units/topple_target.h"
#include "game/units/unit_matrices.h"
#include "game/units/unit_scene.h"

namespace IGAME {

using I3D::Vector3;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kArrivalRadius = 12.0f;
constexpr float kHomeRadius = 12.0f;
// Units slow down in proportion to the distance left: 20 away gives speed 10, and from 60 away on
// the cap of 30 applies.
constexpr float kPathSpeedFactor = 0.5f;
constexpr float kPathSpeedCap = 30.0f;
constexpr float kApproachSpeed = 16.0f;
constexpr float kRepathInterval = 10.0f;
constexpr float kWaterLevel = -19.0f;

// Height is left out, so a waypoint on a slope still counts as reached.
float Distance2D(const Vector3& a, const Vector3& b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

float WrapHeading(float h) {
    float x = (h + kPi) / (2 * kPi);
    return (x - std::floor(x)) * 2 * kPi - kPi;
}

// Clears the frame pointer when Physics leaves, however it leaves.
struct FrameScope {
    const FrameContext*& slot;
    FrameScope(const FrameContext*& s, const FrameContext* frame) : slot(s) { slot = frame; }
    ~FrameScope() { slot = nullptr; }
};

}  // namespace

// The smallest limit wins: a wanted 30 with a mission limit of 20 and a type limit of 10000 gives
// 20.
float Tank::SpeedLimit(float wanted) const {
    return std::min({wanted, create.missionMaxSpeed, type->maxSpeed});
}

// Buildings, ships, airplanes and units without a scene get a straight up normal, so the slope
// below does not tilt them.
I3D::Vector3 Tank::GroundNormal() const {
    if (type->canMove && !type->isShip && !type->isAirplane && create.scene)
        return poses_.Normal(*create.scene, hull.position.x, hull.position.z);
    return {0, 1, 0};
}

// Looks the record up again only when the library, the type number or the revision has changed.
// The revision matters because a later load may define a number that gave the default record
// before.
void Tank::RefreshType() {
    const TankLibrary* library = create.tankLibrary;
    if (!library) return;
    if (library == typeLibrary_ && create.type == typeId_ && library->Revision() == typeRevision_)
        return;
    type = &library->Get(create.type);
    typeLibrary_ = library;
    typeId_ = create.type;
    typeRevision_ = library->Revision();
}

// Orders set speed and rates, Movement uses them, then the angles advance, and the matrices are
// built from the result before FireStep runs. The step number fills the #%d of the error text, so
// keep it current when adding work.
void Tank::Physics(const FrameContext& context) {
    FrameScope scope(current_, &context);
    IEX::Stepped("exception in Tank::Physics#%d", [&](int& step) {
        step = 0;
        float dt = context.dt;
        float now = context.now;
        bool think = now - lastThinkTime > 1.0f;
        if (think) lastThinkTime = now;
        heading = WrapHeading(heading);
        RefreshType();

        if (type->ai) OrderLogic(think, step);
        if (type->canMove) {
            step = 2;
            Movement(dt);
        }
        // The heading advances after Movement, so a turn ordered in this frame bends the course
        // from the next one on.
        heading += turnRate * dt;
        turretAngle += turretRate * dt;
        gunPitch += gunPitchRate * dt;
        // Keeps the gun between -22.5 and 45 degrees, however large the step of this frame.
        gunPitch = std::clamp(gunPitch, -kPi / 8, kPi / 4);
        step = 3;
        RebuildMatrices();
        step = 4;
        FireStep(think, step);
        // Cleared after the matrices have read it. Another unit's ResolveCollisions may set it
        // again before this unit's next update, which then handles the push.
        moved = false;
        step = 5;
    });
}

void Tank::OrderLogic(bool think, int& step) {
    if (orderState_ == OrderIdle) {
        step = 1;
        IdleLogic(think, step);
        return;
    }
    step = 11;
    // With the target gone, none of the branches below applies, and idle behaviour starts at the
    // next update.
    if (orderState_ == OrderAttack && !attackTarget) SetOrderState(OrderIdle);
    bool approach = false;
    if (orderState_ == OrderAttack) {
        step = 12;
        const Vector3& at = attackTarget->GetPos();
        // Accuracy below 0.2 keeps the unit closing in even when the target is already within
        // range.
        approach = I3D::Length(at - hull.position) > type->shootRange || accuracy < 0.2f;
        if (approach) {
            // FollowPath replaces this speed while the waypoint is 12 or more away; it stays in
            // force on frames where the waypoint is reached.
            speed = kApproachSpeed;
            if (Now() - lastRepathTime > kRepathInterval) {
                PlanPath(at.x, at.z);
                lastRepathTime = Now();
            }
        } else {
            speed = 0;
            MoveTo(at);
            destination = at;
        }
    }
    if (orderState_ == OrderDrive || orderState_ == OrderPath || approach) {
        step = 13;
        FollowPath(step);
    }
    if (orderState_ == OrderApproach || orderState_ == OrderDeparture) {
        step = 136;
        AirplaneStraight();
    } else if (orderState_ == OrderCircuit) {
        step = 136;
        AirplaneCircuit(step);
    }
}

void Tank::IdleLogic(bool think, int& step) {
    // Searching is limited to think frames, which come more than one time unit apart.
    if (!target && think && type->canShoot) {
        if (Tank* found = Search()) {
            Attack(found);
            CallForHelp(found);
        }
    }
    if (!attackTarget) {
        step = 10;
        float toHome = I3D::Length(home - hull.position);
        if (owner == SideBiest && toHome > kHomeRadius) {
            // Speed has to be set before MoveTo, because MoveTo zeroes it while the heading is
            // more than 45 degrees off.
            speed = SpeedLimit(std::min(toHome * kPathSpeedFactor, kPathSpeedCap));
            MoveTo(home);
        } else {
            // Only the turret follows the target: the hull stays put.
            if (target) MoveTo(target->GetPos());
            speed = 0;
            // Undoes the hull turn that MoveTo has just set and leaves its aiming in place.
            turnRate = 0;
        }
    }
    if (!target) {
        // The rate is the negated angle, so the turret eases back to the front: with dt 0.1 an
        // angle of 1.0 becomes 0.9, then 0.81.
        turretRate = -turretAngle;
        gunPitchRate = -gunPitch;
    }
}

void Tank::FollowPath(int& step) {
    step = 130;
    float toWaypoint = Distance2D(waypoint, hull.position);
    float toDestination = Distance2D(destination, hull.position);
    if (toWaypoint >= kArrivalRadius) {
        step = 133;
        // Measured to the destination and not to the waypoint, so a unit does not brake at each
        // corner of its path.
        speed = SpeedLimit(std::min(toDestination * kPathSpeedFactor, kPathSpeedCap));
        MoveTo(waypoint);
    } else if (orderState_ == OrderDrive || toDestination < kArrivalRadius) {
        // A drive order ends at its waypoint; a path ends only when the destination is within the
        // arrival radius as well.
        step = 14;
        // An attacking unit keeps its speed and turn rate until it plans
        // its path again.
        if (orderState_ != OrderAttack) {
            SetOrderState(OrderIdle);
            speed = 0;
            turnRate = 0;
            if (!target) turretRate = gunPitchRate = 0;
        }
    } else {
        pathIndex += 1;
        I3D::Vector2 next = PathPoint(pathIndex);
        // Steering to the new waypoint starts at the next update; this frame keeps the speed and
        // turn rate it already has.
        waypoint = OnGround(next.x, next.y);
    }
}

void Tank::AirplaneStraight() {
    float x = hull.position.x;
    // An approach brakes towards the waypoint: 100 short of it gives 50, and less than 40 short
    // stays at 20. A departure heads for lower x and speeds up: 80 past the waypoint gives 100.
    float s = orderState_ == OrderApproach ? (waypoint.x - x) * 0.5f : waypoint.x + 20.0f - x;
    speed = std::max(s, 20.0f);
    if (orderState_ == OrderApproach && x > waypoint.x) {
        SetOrderState(OrderCircuit);
        pathIndex = 0;
    }
    speed = SpeedLimit(speed);
}

// A small state machine over pathIndex. Even states up to 6 shift the waypoint, advance at once
// and stand still for that frame; odd states drive to it and advance on arrival; state 8 starts
// the departure.
void Tank::AirplaneCircuit(int& step) {
    (void)step;
    speed = 0;
    // Offsets are relative to the previous waypoint, so changing one leg moves all later ones.
    auto shift = [&](float dx, float dz) {
        waypoint += Vector3(dx, 0, dz);
        waypoint.y = OnGround(waypoint.x, waypoint.z).y;
        pathIndex += 1;
    };
    // A type that cannot turn gets straight legs instead of infinite ones.
    auto perTurn = [&](float v) { return type->maxTurnSpeed != 0 ? v / type->maxTurnSpeed : 0.0f; };
    switch (pathIndex) {
        case 0:
            shift(-80, 48);
            break;
        case 2: {
            shift(0, -48);
            // The shift above has already moved on to state 3, so the unit is requested once per
            // circuit.
            SpawnRequest drop;
            drop.kind = SpawnUnit;
            drop.type = create.type == 3500 ? 3000 : 0;
            drop.owner = owner;
            drop.position = hull.position + Vector3(8, 0, 0);
            drop.heading = kPi / 2;
            drop.order = SpawnOrderGoTo;
            drop.targetX = hull.position.x + 60;
            drop.targetZ = hull.position.z + 60;
            drop.commandable = true;
            drop.highlight = false;
            drop.maxSpeed = 10000.0f;
            Spawn(drop);
            break;
        }
        case 4:
            shift(80, perTurn(24));
            break;
        case 6:
            shift(-20, perTurn(-22));
            break;
        case 1:
        case 3:
        case 5:
        case 7: {
            if (pathIndex == 3)
                speed = 2.8f;
            else if (pathIndex == 7)
                speed = std::max(waypoint.x + 20.0f - hull.position.x, 20.0f);
            else
                speed = 20.0f;
            Vector3 point = OnGround(waypoint.x, waypoint.z);
            MoveTo(point);
            if (I3D::Length(point - hull.position) < 1.0f) pathIndex += 1;
            break;
        }
        case 8:
            // Snaps to face lower x exactly, since the departure no longer steers.
            heading = -kPi / 2;
            turnRate = 0;
            SetOrderState(OrderDeparture);
            break;
        default:
            break;
    }
}

void Tank::MoveTo(const Vector3& point) {
    Vector3 d = point - hull.position;
    // Steers without moving the unit. The rate grows with the error and reaches its limit at about
    // 0.098 radians, or 5.6 degrees, so the turn fades out instead of swinging past.
    float delta = NearestTurn(HeadingOf(d.x, d.z) - heading);
    float rate = std::clamp(16.0f * delta, -kPi / 2, kPi / 2);
    // Two plain limits: data may give a negative turn speed.
    rate = std::max(rate, -type->maxTurnSpeed);
    // std::clamp is undefined when its low bound exceeds the high one; here a turn speed of -1
    // simply gives -1, because this limit comes last.
    rate = std::min(rate, type->maxTurnSpeed);
    turnRate = rate;
    if (std::fabs(delta) > kPi / 4) speed = 0;
    if (flags & FlagTurret) Aim(point);
}

float Tank::AirplaneHeight(float ground, float& rel) const {
    bool approach = orderState_ == OrderApproach;
    float a = approach ? 176.0f : 154.0f;
    float f = approach ? 15.0f : 25.0f;
    rel = hull.position.x - (waypoint.x - a);
    float y;
    if (rel < -90.0f)
        y = waypoint.y + (approach ? 30.0f : 50.0f);
    else if (rel > 10.0f)
        y = ground;
    else {
        // Blends over 100 units of x. At rel -90, t is 0 and the cosine term adds 2 * f, which
        // matches the 30 or 50 used further out; at rel 10, t is 1 and the height is the ground.
        // Changing f alone would put a jump in the flight path.
        float t = rel * 0.01f + 0.9f;
        y = t * ground + (1 - t) * waypoint.y + (std::cos(t * kPi) + 1) * f;
    }
    return std::max(y, ground);
}

void Tank::Movement(float dt) {
    if (speed != 0) moved = true;
    // A standing unit gets past this only when a collision has pushed it.
    if (!moved) return;
    Vector3& p = hull.position;
    p.x += std::sin(heading) * dt * speed;
    p.z += std::cos(heading) * dt * speed;
    trackDistance += dt * speed;
    dustDistance += dt * speed;
    if (proxyFiled_) create.lookupGrid->Update(&proxy);
    if (hullFiled_) create.renderManager->Update(&hull);
    if (!type->isAirplane) ResolveCollisions();
    if ((flags & FlagTurret) && turretFiled_) create.renderManager->Update(&turret);

    // Read after ResolveCollisions, which may shift x and z.
    float ground = OnGround(p.x, p.z).y;
    bool flying =
        type->isAirplane && (orderState_ == OrderApproach || orderState_ == OrderDeparture);
    // This 0 would lie inside the touchdown range, but touchdown needs an approaching airplane,
    // for which AirplaneHeight has set rel.
    float rel = 0;
    if (type->isShip)
        p.y = kWaterLevel;
    else if (flying)
        p.y = AirplaneHeight(ground, rel);
    else
        p.y = ground;

    bool touchdown =
        type->isAirplane && orderState_ == OrderApproach && rel >= -0.5f && rel <= 3.5f;
    bool groundUnit = !type->isShip && !type->isAirplane;
    if ((groundUnit && trackDistance >= 0.7f) || (touchdown && trackDistance >= 0.3f)) {
        trackDistance = 0;
        MakeTrackMarks();
    }
    bool damaged = hitPoints < type->hitPoints;
    // Ground units raise dust whenever they travel; ships and airplanes do so only when damaged or
    // touching down, at half the spacing.
    if ((groundUnit && dustDistance >= 2.0f) ||
        (!groundUnit && (damaged || touchdown) && dustDistance >= 1.0f)) {
        dustDistance = 0;
        RaiseDust();
    }
}

void Tank::ResolveCollisions() {
    if (!create.spawn) return;
    ScratchObjectList nearScratch;
    ObjectList& near = *nearScratch;
    create.spawn->QueryRadiusOfKind(hull.position, type->size, near, CIPosMgr::Kind());
    for (int32_t i = 0; i < near.Count(); ++i) {
        Tank* other = static_cast<CIPosMgr*>(near[i])->Unit();
        if (other == this || other->unlinked) continue;
        Vector3 between = other->hull.position - hull.position;
        float distance = I3D::Length(between);
        float reach = type->size + other->type->size;
        if (distance >= reach) continue;
        // Negative while the units overlap: sizes 3 and 2 at distance 4 give -0.5, so each backs
        // off by 0.5 and they end 5 apart. If the other cannot be pushed, half the overlap remains
        // after this call.
        float overlap = (distance - reach) * 0.5f;
        Vector3 away = I3D::Normalize(between);
        hull.position += away * overlap;
        if (other->type->canMove && !other->type->isAirplane) {
            other->hull.position -= away * overlap;
            // Makes the other unit's next update take its new ground height and rebuild its
            // matrices.
            other->moved = true;
        }
    }
    ScratchObjectList treeScratch;
    ObjectList& trees = *treeScratch;
    // Queried only now, so that it uses the position after the pushes above.
    create.spawn->QueryRadiusOfKind(hull.position, type->size, trees, ToppleTarget::Kind());
    Vector3 velocity(std::sin(heading) * speed, 0, std::cos(heading) * speed);
    for (int32_t i = 0; i < trees.Count(); ++i)
        if (auto* tree = dynamic_cast<ToppleTarget*>(trees[i])) tree->Topple(velocity);
}

void Tank::MakeTrackMarks() {
    if (!create.scene) return;
    // At right angles to the direction of travel: heading 0 moves along z and gives a side along
    // x. A size of 4 puts the marks 2 to each side.
    Vector3 side = Vector3(std::cos(-heading), 0, std::sin(-heading)) * (type->size * 0.5f);
    Vector3 left = hull.position + side, right = hull.position - side;
    create.scene->DarkenGround(left.x, left.z, 16, 0);
    create.scene->DarkenGround(right.x, right.z, 16, 0);
}

void Tank::RaiseDust() {
    // Ships and airplanes need no dust flag, but an effect number of 0 means no dust for them too.
    if (!(type->dust || type->isAirplane || type->isShip) || type->dustPfx == 0) return;
    Vector3 side = Vector3(std::cos(-heading), 0, std::sin(-heading)) * (type->size * 0.5f);
    for (float sign : {1.0f, -1.0f}) {
        SpawnRequest puff;
        puff.kind = SpawnParticleEffect;
        puff.type = type->dustPfx;
        puff.position = hull.position + side * sign;
        Spawn(puff);
    }
}

void Tank::RebuildMatrices() {
    Vector3 normal = GroundNormal();
    UnitPivots pivots = Pivots();
    // A unit that neither moved nor turns keeps its old matrix.
    if (moved || turnRate != 0) hull.world = poses_.Hull(pivots, hull.position, heading, normal);
    if (flags & FlagTurret) {
        if (moved) turret.position = hull.position;
        // The gun matrix builds on the hull's position and heading, so hull changes count here as
        // well as the turret's own rates.
        if (moved || turnRate != 0 || turretRate != 0 || gunPitchRate != 0)
            turret.world =
                poses_.Gun(pivots, hull.position, heading, normal, turretAngle, gunPitch);
    }
}

}  // namespace IGAME
