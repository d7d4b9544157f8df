#pragma once
// The game world of one mission. It owns the terrain, the lookup grid, the
// unit, projectile and particle-effect libraries, every unit, projectile,
// running effect and tree, the minimap's object list and the camera. The
// game holds one world for the whole run and rebuilds it for every mission;
// each rebuild first clears everything of the previous mission.
//
// Objects never create or delete one another: they ask the world through
// its spawn interface, and deletions wait for the end of the physics step.

#include <cstdint>
#include <memory>

#include "engine/core/growable_array.h"
#include "engine/effects/force_feedback_interface.h"
#include "engine/effects/particle_effect.h"
#include "engine/effects/particle_effect_type.h"
#include "engine/effects/particle_fx_renderer.h"
#include "engine/effects/world_pfx_interface.h"
#include "engine/platform/events.h"
#include "engine/resources/model_vertex.h"
#include "engine/scene/mesh_buffer.h"
#include "engine/scene/section_profile.h"
#include "engine/scene/terrain.h"
#include "engine/scene/terrain_line.h"
#include "game/units/frame_context.h"
#include "game/units/projectile.h"
#include "game/units/projectile_library.h"
#include "game/units/spawn_interface.h"
#include "game/units/tank.h"
#include "game/units/tank_library.h"
#include "game/units/unit_scene.h"
#include "game/world/deletion_list.h"
#include "game/world/lut2d.h"
#include "game/world/minimap.h"
#include "game/world/tree.h"
#include "game/world/world_camera.h"
#include "game/world/world_desc.h"
#include "game/world/world_scene.h"

class IDirect3DDevice8;

namespace IGAME {

class World : public I3D::ForceFeedbackInterface, public IEV::EventSender<const char*> {
  public:
    static constexpr float kWorldSize = 2048.0f;
    static constexpr int kTreeCount = 512;
    static constexpr int kTreeAttempts = 100;
    // A shot cannot hurt a friend this close to its shooter.
    static constexpr float kFriendlyFireDistance = 32.0f;
    enum ViewFlags : uint32_t { ViewCameraMoved = 1 };
    // What lies under the mouse cursor on the map.
    enum CursorClass : int32_t {
        CursorNone = -1,  // no ground under the point: the cursor stays as it is
        CursorMove = 0,
        CursorImpassable = 1,
        CursorSelect = 2,
        CursorAttack = 3,
    };
    enum DragMode : int32_t { DragNone = 0, DragSelection = 7 };
    // The side the player commands.
    static constexpr int32_t kPlayerSide = 2;
    static constexpr float kPickRadius = 10.0f;
    static constexpr const char* kDragTextureName = "Textures\\Drag.bmp";

    // The units' services of the world: creation, the lookup grid,
    // deletion requests.
    class CISpawn : public SpawnInterface {
      public:
        explicit CISpawn(World& world) : world_(world) {}
        void ISpawn(const SpawnRequest& request) override;
        void QueryRadiusOfKind(const I3D::Vector3& centre, float radius, ObjectList& list,
                               const void* kind) override;
        void QueryRadius(const I3D::Vector3& centre, float radius, ObjectList& list) override;
        void RequestUnitDeletion(Tank* unit) override;
        void RequestProjectileDeletion(Projectile* projectile) override;

      private:
        World& world_;
    };

    // Finished effects are destroyed in the delete step.
    class CIWorldPFX : public I3D::WorldPFXInterface {
      public:
        explicit CIWorldPFX(World& world) : world_(world) {}
        void EffectFinished(I3D::ParticleEffect* effect) override;

      private:
        World& world_;
    };

    // The ground as units and projectiles see it.
    class CIUnitScene : public UnitScene {
      public:
        explicit CIUnitScene(World& world) : world_(world) {}
        float GetHeight(float x, float z) override;
        I3D::Vector3 GetNormal(float x, float z) override;
        void FindPath(float startX, float startZ, float goalX, float goalZ,
                      I3D::GrowableArray<I3D::Vector2>& path, bool water) override;
        void DarkenGround(float x, float z, int amount, int radius) override;

      private:
        World& world_;
    };

    // scene: what the world draws into; null for the empty scene (a world
    // that is never drawn).
    explicit World(WorldScene* scene = nullptr);
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Camera shake.
    void SetForce(const I3D::Vector3& force) override;
    void AddForce(const I3D::Vector3& position, const I3D::Vector3& force) override;

    // Builds the world of one mission; raises a text exception, any other
    // failure as "World::Create#<step>".
    void Create(const WorldDesc& desc);
    // Re-creates device resources; full after a device reset.
    void Init3D(bool full);
    // One simulation step; raises "exception in World::Physics#<step>".
    void Physics(const FrameContext& context);
    // Deletes every unit, projectile, tree and effect and empties every
    // list that refers to them. Create and destruction run it.
    void Clear();

    void MoveCamera(const I3D::Vector3& delta);
    void MoveCameraLocal(const I3D::Vector3& delta);
    void TurnCamera(const I3D::Vector3& deltaAngles);
    void PlaceCamera(const I3D::Vector3& position, const I3D::Vector3& angles);
    // The view of the next frame, with this frame's shake; the shake is
    // used up (the world's render calls this once per frame).
    I3D::Matrix4 TakeViewMatrix();
    bool TakeCameraMoved();

    void SetupLights(IDirect3DDevice8* device);
    void LightsOff(IDirect3DDevice8* device);

    // Queries of the mission rules, in unit list order.
    Tank* FindUnitByName(const char* name) const;
    int32_t CountUnitsOfSide(int32_t side) const;
    // Strictly inside x1 < x < x2 and z1 < z < z2.
    int32_t CountUnitsInRect(int32_t side, float x1, float z1, float x2, float z2) const;

    void CreateTrees(const WorldDesc& desc);
    // Deletes the trees strictly inside the rectangle.
    void RemoveTreesInRect(float minX, float minZ, float maxX, float maxZ);
    // Clears squares of 16 x 16 every 5 units from the way's start.
    void RemoveTreesAlongWay(const MissionWay& way);
    // One more tree at (x, z) on the ground (tools and tests; draws the
    // tree's two random numbers).
    Tree* PlantTree(float x, float z);

    void Select(Tank* unit);
    void Deselect(Tank* unit);

    // The player's mouse on the map. Screen points are normalised device
    // coordinates of the last drawn view (-1 .. 1, y up).
    // The unit under the point, nearest on screen; none when nothing lies
    // within twice its size of the point.
    Tank* Pick(const I3D::Vector2& point);
    // A CursorClass for the point.
    int32_t ClassifyPoint(const I3D::Vector2& point);
    // On the minimap: the camera goes there. Otherwise selects an own unit,
    // orders the selection to attack another unit, or moves it as a group
    // to the ground under the point.
    void Click(const I3D::Vector2& point);
    // Begins a selection rectangle, or a camera drag when on the minimap.
    void MouseDown(const I3D::Vector2& point);
    void Drag(const I3D::Vector2& start, const I3D::Vector2& current);
    // Ends the drag; a selection rectangle selects what it holds.
    void MouseUp(const I3D::Vector2& start, const I3D::Vector2& end);
    // Every unit shown inside rect; of several, only the own units that can
    // move stay selected.
    void SelectRect(const ScreenRect& rect);
    void ClearSelection();
    // The ground point (x, z) under a screen point; false when there is none.
    bool GroundUnder(const I3D::Vector2& point, I3D::Vector2& ground);

    // One frame of the mission view: the scene, terrain lines, effects,
    // the minimap, selection markers, profiler read-outs and the drag
    // rectangle. Raises a text exception, any other failure as "Unknown
    // exception in World::Render#<step>". The render states it changes are
    // set back, except the world transform and the textures it leaves.
    void Render(I3D::RenderContext& context);
    // The camera's view with this frame's shake (used up), published in
    // context (device transform, view, view-projection) and in the frame
    // record units read.
    void UpdateView(I3D::RenderContext& context);

    int32_t GetDragMode() const { return dragMode_; }
    bool IsDraggingMinimap() const { return dragging_; }
    const I3D::Vector2& DragStart() const { return dragStart_; }
    const I3D::Vector2& DragCurrent() const { return dragCurrent_; }
    IDirect3DTexture8* DragTexture() const { return dragTexture_; }

    SpawnInterface& Spawn() { return spawn_; }
    I3D::WorldPFXInterface& EffectInterface() { return worldPfx_; }
    bool IsCreated() const { return created_; }
    float WorldSize() const { return worldSize_; }
    const WorldDesc& Desc() const { return desc_; }
    const I3D::Terrain& Terrain() const { return terrain_; }
    const I3D::LUT2D& LookupGrid() const { return lookupGrid_; }
    const I3D::GrowableArray<Tank*>& Tanks() const { return tanks_; }
    const I3D::GrowableArray<Projectile*>& Projectiles() const { return projectiles_; }
    const I3D::GrowableArray<Tree*>& Trees() const { return trees_; }
    const I3D::GrowableArray<I3D::ParticleEffect*>& ParticleEffects() const {
        return particleEffects_;
    }
    const I3D::GrowableArray<Tank*>& Selection() const { return selection_; }
    const DeletionList<Tank>& DeadTanks() const { return deadTanks_; }
    const DeletionList<Projectile>& DeadProjectiles() const { return deadProjectiles_; }
    const DeletionList<I3D::ParticleEffect>& FinishedEffects() const { return finishedEffects_; }
    const I3D::ParticleFXRenderer& EffectRenderer() const { return effectRenderer_; }
    // Drawn by the world's render once per frame.
    I3D::ParticleFXRenderer& EffectRenderer() { return effectRenderer_; }
    const I3D::ParticleEffectLibrary& EffectLibrary() const { return effectLibrary_; }
    const TankLibrary& Units() const { return tankLibrary_; }
    const ProjectileLibrary& ProjectileTypes() const { return projectileLibrary_; }
    const WorldCamera& Camera() const { return camera_; }
    const Minimap& GetMinimap() const { return minimap_; }
    Minimap& GetMinimap() { return minimap_; }
    const FrameContext& Frame() const { return frame_; }
    // The game's clock and matrices of this frame, for what units read
    // between physics steps (spawns, orders).
    void SetFrame(const FrameContext& frame) { frame_ = frame; }
    WorldScene& Scene() { return *scene_; }
    // Timing of the drawing parts and of the physics step's sections.
    I3D::SectionProfile& RenderProfile() { return renderProfile_; }
    I3D::SectionProfile& PhysicsProfile() { return physicsProfile_; }

  private:
    void CreateSteps(const WorldDesc& desc, int& step);
    void BuildTerrain();
    void SmoothAirfieldsAndPlains();
    void ConstrainCamera();
    void CameraToMinimapPoint(const I3D::Vector2& point);
    void MoveSelectionTo(const I3D::Vector2& ground);
    void RenderSteps(I3D::RenderContext& context, int& step);
    void RenderDragRectangle(const I3D::RenderContext& context);
    void InitDragResources();

    void UnitPhysics();
    void ProjectilePhysics();
    void Collisions();
    void TreePhysics();
    void EffectPhysics();
    void DeleteStep();
    // Drops every unit's and shell's pointers at the units dies(unit) is
    // true of.
    template <class Dies>
    void ForgetDyingUnits(const Dies& dies);

    void MakeUnit(const SpawnRequest& request);
    void MakeProjectile(const SpawnRequest& request);
    void MakeEffect(const SpawnRequest& request);

    bool created_ = false;
    WorldDesc desc_;
    float worldSize_ = kWorldSize;
    std::unique_ptr<WorldScene> ownScene_;
    WorldScene* scene_ = nullptr;
    I3D::Terrain terrain_;
    I3D::LUT2D lookupGrid_;
    IdleCensus idleCensus_;
    I3D::GrowableArray<Tree*> trees_;
    I3D::GrowableArray<Tank*> tanks_;
    DeletionList<Tank> deadTanks_;
    I3D::GrowableArray<Projectile*> projectiles_;
    DeletionList<Projectile> deadProjectiles_;
    I3D::GrowableArray<Tank*> selection_;
    WorldCamera camera_;
    I3D::GrowableArray<I3D::ParticleEffect*> particleEffects_;
    DeletionList<I3D::ParticleEffect> finishedEffects_;
    I3D::ParticleFXRenderer effectRenderer_;
    I3D::ParticleEffectLibrary effectLibrary_;
    TankLibrary tankLibrary_;
    ProjectileLibrary projectileLibrary_;
    uint32_t viewFlags_ = 0;
    I3D::TerrainLineRenderer terrainLineRenderer_;
    Minimap minimap_;
    bool dragging_ = false;
    I3D::SectionProfile renderProfile_;
    I3D::SectionProfile physicsProfile_;
    bool physicsProfileNamed_ = false;
    // The unit square the drag rectangle is drawn with.
    I3D::MeshBuffer<I3D::ModelVertex> dragQuad_;
    IDirect3DTexture8* dragTexture_ = nullptr;
    I3D::Vector2 dragStart_;
    I3D::Vector2 dragCurrent_;
    int32_t dragMode_ = DragNone;
    // The clock and matrices units and projectiles read, kept current.
    FrameContext frame_;
    CISpawn spawn_{*this};
    CIWorldPFX worldPfx_{*this};
    CIUnitScene unitScene_{*this};
};

}  // namespace IGAME
