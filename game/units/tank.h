#pragma once
// One unit of a mission: a tank or other vehicle, a ship, an airplane or a
// building, all one class whose behaviour its unit type selects. The world
// creates units through its spawn service, updates them once per frame and
// deletes them when they have been destroyed.

#include <cstdint>

#include "engine/core/fixed_text.h"
#include "engine/core/growable_array.h"
#include "engine/core/matrix.h"
#include "engine/core/prefetch.h"
#include "engine/scene/managed_object.h"
#include "game/units/frame_context.h"
#include "game/units/idle_census.h"
#include "game/units/minimap_object.h"
#include "game/units/model_instance.h"
#include "game/units/selection_marker.h"
#include "game/units/spawn_interface.h"
#include "game/units/unit_pose_cache.h"

namespace I3D {
struct RenderContext;
}

namespace IGAME {

class UnitScene;
class SoundPlayer;
class ModelSource;
class TankLibrary;
class ProjectileLibrary;
struct TankType;
struct ProjectileType;

// What the spawn service fills to create a unit; the unit keeps a copy.
struct UnitCreateInfo {
    // First what every step of the unit reads (see Tank::PrefetchStep).
    // The quad tree's space manager, which holds the hull and turret.
    I3D::SpaceManagerInterface* renderManager = nullptr;
    // The lookup grid, which holds the unit's position proxy.
    I3D::SpaceManagerInterface* lookupGrid = nullptr;
    UnitScene* scene = nullptr;
    SpawnInterface* spawn = nullptr;
    // May be null: calls for help then always search.
    IdleCensus* idleCensus = nullptr;
    const TankLibrary* tankLibrary = nullptr;
    int32_t type = 0;
    float missionMaxSpeed = 10000.0f;
    // The world's frame record, kept current for the unit's whole life.
    const FrameContext* renderContext = nullptr;
    I3D::Vector3 position;
    float heading = 0;
    int32_t owner = 0;
    const ProjectileLibrary* projectileLibrary = nullptr;
    // May be null: the unit is then silent.
    SoundPlayer* sound = nullptr;
    bool commandable = true;
    bool highlight = false;
    // May be null (headless runs): the unit then has no models to draw.
    ModelSource* models = nullptr;
    // Last: read only when the unit is named in messages, never by the step.
    I3D::Text1024 name;
};

// A screen rectangle in normalised device coordinates; y1 and y2 may come
// in either order.
struct ScreenRect {
    float xmin = 0, xmax = 0, y1 = 0, y2 = 0;
};

enum OrderState : int32_t {
    OrderIdle = 0,
    OrderDrive = 1,
    OrderPath = 2,
    OrderAttack = 3,
    OrderApproach = 4,
    OrderCircuit = 5,
    OrderDeparture = 6,
};

// Aligned to a cache line, so that the fields laid out first below share
// one line however the allocator places the unit.
class alignas(64) Tank : public MinimapObject {
  public:
    // The unit's stand-in in the lookup grid.
    class CIPosMgr : public I3D::ManagedObject {
      public:
        explicit CIPosMgr(Tank* unit) : unit_(unit) {}
        void* GetOwner() override { return unit_; }
        const void* GetKind() override { return Kind(); }
        void SetPos(float x, float y, float z) override;
        const float* GetPos() override;
        void SetVisible(bool v) override { visible = v; }
        bool IsVisible() override { return visible; }
        // Shared by every unit's proxy.
        static const void* Kind() {
            static const int kKind = 0;
            return &kKind;
        }
        Tank* Unit() const { return unit_; }

      private:
        Tank* unit_;
    };

    enum Flags : uint32_t { FlagTurret = 1, FlagCanMove = 2 };

    Tank();
    ~Tank() override;
    // Units lie in a slot pool of their own (see tank.cpp); a class derived
    // from Tank with a size of its own, and every unit of a sanitizer build,
    // goes to the heap.
    static void* operator new(size_t size);
    static void operator delete(void* object, size_t size);
    Tank(const Tank&) = delete;
    Tank& operator=(const Tank&) = delete;

    I3D::Vector2 GetPos2D() override;
    int GetSide() override { return owner; }
    int GetObjectKind() override { return (flags & FlagCanMove) ? 1 : 2; }
    bool IsHighlighted() override { return create.highlight; }

    // Raises a text exception when the unit's models or textures cannot be
    // loaded, or its type has no hull model.
    virtual void Create(const UnitCreateInfo& info);
    // Files the hull and turret with the render manager again (after the
    // quad tree has been rebuilt).
    virtual void AddToScene();
    virtual void Physics(const FrameContext& context);
    virtual void GoTo(float x, float z);
    virtual void FlyTo(float x, float z);
    virtual void Attack(Tank* unit);
    virtual void Stop();
    // Called for every remaining unit when unit is deleted.
    virtual void ForgetUnit(Tank* unit);
    // ForgetUnit for each unit this one refers to (its attack order and its
    // aim) that dies(unit) says is deleted: a step's deaths in one call.
    template <class Dies>
    void ForgetDying(const Dies& dies) {
        Tank* ordered = attackTarget;
        Tank* aimed = target;
        if (dies(ordered)) ForgetUnit(ordered);
        if (aimed != ordered && dies(aimed)) ForgetUnit(aimed);
    }
    virtual void Damage(Tank* attacker, float amount);
    virtual bool IsNear(float x, float z);

    // Stores the side and colours the selection square by it.
    void SetOwner(int32_t side);
    // Draws the selection square and the health bar over the unit (for
    // selected units), scaled to stay the same size on screen.
    void RenderSelection(const I3D::RenderContext& context);
    // After a device reset: the model textures again, and new marker
    // buffers at the next draw.
    void Init3D();
    // Takes the unit out of the world for good: scorch marks, then out of
    // the lookup grid and the render manager. Runs once.
    void Unlink();
    // Steers the hull toward point and aims the turret.
    void MoveTo(const I3D::Vector3& point);
    void CallForHelp(Tank* attacker);
    // The first enemy within shooting range, in lookup-grid order.
    Tank* Search();
    void PlanPath(float x, float z);

    // The hull position; raises "Actor::GetPos#Access to unlinked Actor"
    // once the unit has been unlinked.
    const I3D::Vector3& GetPos() const;
    // Screen position in normalised device coordinates for the given
    // view-projection (also stored in screenPos).
    const I3D::Vector3& UpdateScreenPos(const I3D::Matrix4& viewProjection);
    // Whether the unit's projected position lies in rect (refreshes
    // screenPos from the frame's view-projection).
    bool InRect(const ScreenRect& rect);
    // How far point lies from the unit on screen, in world units at the
    // unit's depth; 10000 when the unit is behind the camera.
    float ScreenDistance(const I3D::Vector2& point) const;
    // Health bar colour (A8R8G8B8) and right end (x from -1 to 2f - 1).
    uint32_t HealthBarColor() const;
    float HealthFraction() const;
    // The colour of the bar for health fraction f.
    static uint32_t HealthBarColorOf(float f);
    // Marker colour of a side (A8R8G8B8).
    static uint32_t SideColor(int32_t side);
    const TankType& Type() const { return *type; }
    const ProjectileType& GetProjectileType() const { return *projectileType; }
    float Size() const;
    bool IsUnlinked() const { return unlinked; }
    int32_t OrderState() const { return orderState_; }
    // Asks the processor for the run of lines a step of the unit reads, so
    // that they are on their way while the unit before it is stepped: a
    // battle of thousands of units does not fit the caches.
    void PrefetchStep() const;
    // Asks for what the step of a moving unit reaches through its handles:
    // the quad tree's records of the hull and the turret and the lookup
    // grid's cell.
    // Reads the handles, so the unit's own lines should already be on
    // their way (PrefetchStep a unit earlier).
    void PrefetchFilings() const {
        // Only a unit that moves refiles itself; one that stood still last
        // step mostly stands still again.
        if (speed == 0 && !moved) return;
        for (const void* record : {hull.handle, turret.handle, proxy.handle})
            if (record) I3D::PrefetchBytes(record, 1);
    }

    // Laid out by how the step reads them: what the collision pass and a
    // neighbour's collision test read of a unit (type, unlinked, the hull's
    // position) on the first line of the cache, the hull's position ending
    // it; then, in one run of lines, everything else a step of the unit
    // touches (so that the run can be fetched ahead of the step, see
    // PrefetchStep), and last what only drawing, spawning and messages read.
    const TankType* type = nullptr;
    uint32_t flags = 0;
    bool unlinked = false;
    bool moved = false;
    ModelInstance hull;
    CIPosMgr proxy;
    // Changed through SetOwner only (the idle census follows it).
    int32_t owner = 0;

  private:
    int32_t orderState_ = OrderIdle;

  public:
    float hitPoints = 0;

  private:
    // The health fraction the bar is to show: taken where health changes
    // the bar (creation, a hit the unit survives), and built into the bar's
    // mesh only when the bar is drawn (see barShown_), so that the hits of a
    // battle write no mesh of a unit nobody has selected.
    float barHealth_ = 1.0f;

  public:
    float heading = 0;
    float turnRate = 0;
    float turretAngle = 0;
    float turretRate = 0;
    float gunPitch = 0;
    float gunPitchRate = 0;
    float lastShotTime = 0;
    float speed = 0;
    float trackDistance = 0;
    float dustDistance = 0;
    float lastRepathTime = 0;
    float accuracy = 1.0f;
    float lastThinkTime = 0;
    int32_t burstIndex = 0;
    int32_t pathIndex = 0;
    const ProjectileType* projectileType = nullptr;
    Tank* attackTarget = nullptr;
    Tank* target = nullptr;
    I3D::Vector3 waypoint;
    I3D::Vector3 destination;
    I3D::Vector3 home;
    I3D::GrowableArray<I3D::Vector2> path;
    ModelInstance turret;

  private:
    // The frame being stepped, so that orders given from inside Physics see
    // the same clock as Physics itself.
    const FrameContext* current_ = nullptr;
    // The census and side this unit is counted idle in; null when it is not.
    IdleCensus* countedIn_ = nullptr;
    int32_t countedSide_ = 0;
    bool proxyFiled_ = false;
    bool hullFiled_ = false;
    bool turretFiled_ = false;
    // What the matrices and the ground normal were last built from.
    mutable UnitPoseCache poses_;
    // The library, type number and library revision type was looked up at.
    const TankLibrary* typeLibrary_ = nullptr;
    uint64_t typeRevision_ = 0;
    int32_t typeId_ = 0;

  public:
    // Its services first: the end of the run of step fields is the first
    // field the step does not read (create.renderContext; a step reads the
    // frame it is given).
    UnitCreateInfo create;
    I3D::Vector3 screenPos;
    // "Textures\SelectBox.bmp", from the texture cache at the first draw.
    IDirect3DTexture8* markerTexture = nullptr;
    MarkerMesh markerMesh;
    // Holds the bar for the health fraction barShown_, built at the draw.
    MarkerMesh barMesh;

  private:
    // Negative until the bar is first built.
    float barShown_ = -1.0f;

    float Now() const;
    I3D::Vector2 PathPoint(int32_t i) const;
    I3D::Vector3 OnGround(float x, float z) const;
    I3D::Vector3 GroundNormal() const;
    I3D::Matrix4 GunAtOrigin() const;
    UnitPoseCache::GunFrameAtOrigin GunFrameAtOrigin() const;
    UnitPivots Pivots() const;
    float SpeedLimit(float wanted) const;
    // type again from the library, when it may have changed since the last
    // look-up.
    void RefreshType();

    void OrderLogic(bool think, int& step);
    void IdleLogic(bool think, int& step);
    void FollowPath(int& step);
    void AirplaneStraight();
    void AirplaneCircuit(int& step);
    void Movement(float dt);
    float AirplaneHeight(float ground, float& rel) const;
    void ResolveCollisions();
    void MakeTrackMarks();
    void RaiseDust();
    void RebuildMatrices();
    void Aim(const I3D::Vector3& point);
    void FireStep(bool think, int& step);
    void Fire(int& step);
    void Spawn(const SpawnRequest& request);
    // The bar's mesh for barHealth_.
    void BuildHealthBar();
    void LoadModels();
    void* LoadModel(const I3D::Text1024& path);
    void LoadTexture(ModelInstance& instance);
    void FileModel(ModelInstance& instance, bool& filed);
    void SetOrderState(int32_t state);
    // Brings the idle census up to date with the order state, side and
    // unlinked flag; runs after every change of one of them.
    void Recount();
};

}  // namespace IGAME
