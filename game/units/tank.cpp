#include "game/units/tank.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/core/prefetch.h"
#include "engine/core/random.h"
#include "engine/core/slot_pool.h"
#include "engine/core/step_guard.h"
#include "engine/core/text_format.h"
#include "game/units/model_source.h"
#include "game/units/projectile_library.h"
#include "game/units/sound_player.h"
#include "game/units/tank_library.h"
#include "game/units/unit_matrices.h"
#include "game/units/unit_scene.h"

namespace IGAME {

using I3D::Vector3;

namespace {

// Stand-ins for a unit created without libraries (never in a real world).
const TankType& FallbackTankType() {
    static const TankType kType{};
    return kType;
}
const ProjectileType& FallbackProjectileType() {
    static const ProjectileType kType{};
    return kType;
}

}  // namespace

void Tank::CIPosMgr::SetPos(float x, float y, float z) {
    unit_->hull.SetPos(x, y, z);
}

const float* Tank::CIPosMgr::GetPos() {
    return unit_->hull.GetPos();
}

namespace {

I3D::SlotPoolLayout UnitsLayout() {
    I3D::SlotPoolLayout layout;
    layout.blockBytes = size_t(1) << 21;
    layout.firstBlockSlots = 256;
    layout.largePagesAfterFirst = true;
    layout.keepFirstBlock = false;
    return layout;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kStored = false;
#else
constexpr bool kStored = true;
#endif

// Thousands of units spread their data over megabytes, and every physics
// step walks all of it twice (the units' steps and the collision pass): on
// small pages nearly every unit then costs a page-table walk, which under a
// hypervisor is several more memory reads. Units lie in blocks of 2 MB, and
// every block after the first asks the kernel for large pages. The first
// block holds only the few hundred units of a mission, on small pages, so
// that a mission's memory stays as it was and a big battle has nearly all of
// its units on large pages. Once the last unit is gone every block goes back
// to the heap.
//
// Made on first use and never destroyed, so that a unit deleted during the
// program's exit still finds it.
I3D::SlotPool& Storage() {
    static I3D::SlotPool* storage = new I3D::SlotPool(sizeof(Tank), alignof(Tank), UnitsLayout());
    return *storage;
}

}  // namespace

void* Tank::operator new(size_t size) {
    if (!kStored || size != sizeof(Tank))
        return ::operator new(size, std::align_val_t(alignof(Tank)));
    if (void* slot = Storage().Take()) return slot;
    throw std::bad_alloc();
}

void Tank::operator delete(void* object, size_t size) {
    if (!kStored || size != sizeof(Tank))
        ::operator delete(object, std::align_val_t(alignof(Tank)));
    else
        Storage().Give(object);
}

Tank::Tank() : hull(this), proxy(this), turret(this) {
    type = &FallbackTankType();
    projectileType = &FallbackProjectileType();
}

Tank::~Tank() {
    if (!unlinked) Unlink();
}

I3D::Vector2 Tank::GetPos2D() {
    return {hull.position.x, hull.position.z};
}

void Tank::PrefetchStep() const {
    const char* start = reinterpret_cast<const char*>(this);
    I3D::PrefetchBytes(start, size_t(reinterpret_cast<const char*>(&create.renderContext) - start));
}

float Tank::Size() const {
    return type->size;
}

float Tank::Now() const {
    if (current_) return current_->now;
    return create.renderContext ? create.renderContext->now : 0.0f;
}

const Vector3& Tank::GetPos() const {
    if (unlinked) throw IEX::TextException("Actor::GetPos#Access to unlinked Actor");
    return hull.position;
}

const Vector3& Tank::UpdateScreenPos(const I3D::Matrix4& viewProjection) {
    screenPos = I3D::TransformCoord(hull.position, viewProjection);
    return screenPos;
}

void Tank::Create(const UnitCreateInfo& info) {
    create = info;
    SetOrderState(OrderIdle);
    speed = 0;
    turnRate = turretAngle = turretRate = gunPitch = gunPitchRate = 0;
    trackDistance = dustDistance = 0;
    lastThinkTime = 0;
    target = attackTarget = nullptr;
    burstIndex = 0;
    accuracy = 1.0f;
    heading = info.heading;

    type = info.tankLibrary ? &info.tankLibrary->Get(info.type) : &FallbackTankType();
    projectileType = info.projectileLibrary ? &info.projectileLibrary->Get(type->projectile)
                                            : &FallbackProjectileType();
    hitPoints = type->hitPoints;
    home = info.position;
    SetOwner(info.owner);
    barHealth_ = HealthFraction();

    LoadModels();
    flags = 0;
    if (!type->turretModel.empty()) flags |= FlagTurret;
    if (type->canMove) flags |= FlagCanMove;

    hull.position = info.position;
    if (info.renderContext) UpdateScreenPos(info.renderContext->viewProjection);
    if (info.lookupGrid) {
        info.lookupGrid->Add(&proxy);
        proxyFiled_ = true;
    }

    Vector3 normal(0, 1, 0);
    if (type->canMove && !type->isShip && info.scene)
        normal = info.scene->GetNormal(info.position.x, info.position.z);
    FileModel(hull, hullFiled_);
    hull.world = OrientOnGround(info.position, heading, normal);
    if (flags & FlagTurret) {
        turret.position = info.position;
        FileModel(turret, turretFiled_);
        turret.world = OrientOnGround(info.position, heading, normal);
    }
}

// A type without a hull model cannot stand in the scene; refusing it here
// names the cause at spawn time instead of failing when it comes into view.
void Tank::LoadModels() {
    if (type->model.empty()) {
        bool defined = create.tankLibrary && create.tankLibrary->IsDefined(create.type);
        IEX::ThrowText("Tank::Create#loading models: unit %s: type %d %s %s", create.name.c_str(),
                       create.type, defined ? "has no Model in" : "is not defined in",
                       TankLibrary::kFileName);
    }
    if (!create.models) return;
    hull.SetModel(LoadModel(type->model));
    if (type->hasTurret && !type->turretModel.empty())
        turret.SetModel(LoadModel(type->turretModel));
    LoadTexture(hull);
    if (turret.model) LoadTexture(turret);
}

// The loader's own texts pass on (they name the file); anything else names
// the unit, its type and the model.
void* Tank::LoadModel(const I3D::Text1024& path) {
    const std::string failed = I3D::Format("Tank::Create#loading models: unit %s: type %d, %s",
                                           create.name.c_str(), create.type, path.c_str());
    return IEX::Guarded(failed.c_str(), [&] { return create.models->GetModel(path.c_str()); });
}

void Tank::LoadTexture(ModelInstance& instance) {
    if (!instance.model) return;
    const char* name = create.models->GetTextureName(instance.model);
    if (!name || !*name) return;
    std::string path = std::string("Textures\\") + name;
    void* texture = nullptr;
    try {
        texture = create.models->GetTexture(path.c_str());
    } catch (const IEX::TextException& e) {
        throw IEX::TextException(I3D::Format("Tank::Create#loading textures: %s", e.Text()));
    } catch (...) {
        throw IEX::TextException("Tank::Create#loading textures");
    }
    if (!texture) throw IEX::TextException("Tank::Create#loading texture: " + path);
    instance.SetTexture(texture);
}

// Only instances that carry a model go to the render manager: the scene
// draws every instance it holds.
void Tank::FileModel(ModelInstance& instance, bool& filed) {
    if (!instance.model || !create.renderManager || filed) return;
    create.renderManager->Add(&instance);
    filed = true;
}

void Tank::AddToScene() {
    if (unlinked) return;
    hullFiled_ = turretFiled_ = false;
    FileModel(hull, hullFiled_);
    if (flags & FlagTurret) FileModel(turret, turretFiled_);
}

uint32_t Tank::SideColor(int32_t side) {
    switch (side) {
        case SideNeutral:
            return 0xFFFFFFFFu;
        case SideIsrael:
            return 0xFFFFFF00u;
        case SidePalestine:
            return 0xFF0000FFu;
        case SideBiest:
            return 0xFFFF0000u;
        default:
            return 0xFF000000u;
    }
}

void Tank::SetOwner(int32_t side) {
    owner = side;
    markerMesh.SetQuad(-1, -1, 1, 1, SideColor(side));
    Recount();
}

void Tank::SetOrderState(int32_t state) {
    orderState_ = state;
    Recount();
}

void Tank::Recount() {
    IdleCensus* in =
        create.idleCensus && !unlinked && orderState_ == OrderIdle ? create.idleCensus : nullptr;
    if (in == countedIn_ && (!in || owner == countedSide_)) return;
    if (countedIn_) countedIn_->Add(countedSide_, -1);
    if (in) in->Add(owner, 1);
    countedIn_ = in;
    countedSide_ = owner;
}

// Just above the square, from its left edge to 2f - 1.
void Tank::BuildHealthBar() {
    barMesh.SetQuad(-1, 1.2f, 2 * barHealth_ - 1, 1.4f, HealthBarColorOf(barHealth_));
    barShown_ = barHealth_;
}

float Tank::HealthFraction() const {
    if (type->hitPoints == 0) return 1.0f;
    float f = hitPoints / type->hitPoints;
    if (!(f > 0)) return 0.0f;
    return std::min(f, 1.0f);
}

uint32_t Tank::HealthBarColor() const {
    return HealthBarColorOf(HealthFraction());
}

uint32_t Tank::HealthBarColorOf(float f) {
    if (f > 0.5f) return 0xFF00FF00u | (uint32_t(255.0f * (2.0f - 2.0f * f)) << 16);
    return 0xFFFF0000u | (uint32_t(510.0f * f) << 8);
}

void Tank::GoTo(float x, float z) {
    float dx = x - hull.position.x, dz = z - hull.position.z;
    if (std::sqrt(dx * dx + dz * dz) < 20.0f) {
        waypoint = destination = OnGround(x, z);
        SetOrderState(OrderDrive);
    } else {
        PlanPath(x, z);
        SetOrderState(OrderPath);
    }
    attackTarget = nullptr;
}

void Tank::FlyTo(float x, float z) {
    waypoint = OnGround(x, z);
    SetOrderState(OrderApproach);
}

void Tank::Attack(Tank* unit) {
    if (!unit) return;
    lastRepathTime = Now();
    const Vector3& at = unit->GetPos();
    PlanPath(at.x, at.z);
    attackTarget = unit;
    SetOrderState(OrderAttack);
}

void Tank::Stop() {
    attackTarget = nullptr;
    SetOrderState(OrderIdle);
}

void Tank::ForgetUnit(Tank* unit) {
    if (attackTarget == unit) {
        attackTarget = nullptr;
        if (orderState_ == OrderAttack) SetOrderState(OrderIdle);
    }
    if (target == unit) target = nullptr;
}

void Tank::Damage(Tank* attacker, float amount) {
    hitPoints -= amount;
    if (hitPoints < 0) {
        // Every killing hit sounds again, also on a unit already doomed.
        if (create.sound && !type->explodeSound.empty())
            create.sound->PlaySound(type->explodeSound.c_str(), 5, screenPos.x);
        if (create.spawn) create.spawn->RequestUnitDeletion(this);
        return;
    }
    CallForHelp(attacker);
    barHealth_ = HealthFraction();
}

bool Tank::IsNear(float x, float z) {
    float reach = 4.0f * type->size;
    return std::fabs(x - hull.position.x) < reach && std::fabs(z - hull.position.z) < reach;
}

I3D::Vector3 Tank::OnGround(float x, float z) const {
    float y = create.scene ? create.scene->GetHeight(x, z) : 0.0f;
    return {x, y, z};
}

I3D::Vector2 Tank::PathPoint(int32_t i) const {
    if (path.Count() == 0) return {hull.position.x, hull.position.z};
    return path.CheckedGet(i, path[path.Count() - 1]);
}

void Tank::PlanPath(float x, float z) {
    path.SetCount(0);
    if (create.scene)
        create.scene->FindPath(hull.position.x, hull.position.z, x, z, path, type->isShip);
    I3D::Vector2 last = PathPoint(path.Count() - 1);
    destination = OnGround(last.x, last.y);
    pathIndex = 1;
    I3D::Vector2 next = PathPoint(pathIndex);
    waypoint = OnGround(next.x, next.y);
}

void Tank::Unlink() {
    if (unlinked) return;
    if (create.scene) {
        for (int i = 0; i < 8; ++i) {
            int r1 = I3D::Random();
            int r2 = I3D::Random();
            float a = float(r1 % 100) * 0.06283186f;
            float d = float(r2 % 100) * type->size * 0.014f;
            create.scene->DarkenGround(hull.position.x + std::cos(a) * d,
                                       hull.position.z + std::sin(a) * d, 16, 2);
        }
    }
    if (proxyFiled_ && create.lookupGrid) create.lookupGrid->Remove(&proxy);
    if (hullFiled_ && create.renderManager) create.renderManager->Remove(&hull);
    if (turretFiled_ && (flags & FlagTurret) && create.renderManager)
        create.renderManager->Remove(&turret);
    proxyFiled_ = hullFiled_ = turretFiled_ = false;
    unlinked = true;
    Recount();
    hull.removed = turret.removed = true;
}

void Tank::Spawn(const SpawnRequest& request) {
    if (create.spawn) create.spawn->ISpawn(request);
}

}  // namespace IGAME
