#pragma once
// A small world for unit tests: flat or shaped ground, a plain lookup list
// standing in for the grid, recorded effects, sounds and ground marks, and
// a physics step that updates, collides and deletes like the game's.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/missions/support/scratch_folder.h"
#include "game/units/frame_context.h"
#include "game/units/model_source.h"
#include "game/units/projectile.h"
#include "game/units/projectile_library.h"
#include "game/units/sound_player.h"
#include "game/units/spawn_interface.h"
#include "game/units/tank.h"
#include "game/units/tank_library.h"
#include "game/units/topple_target.h"
#include "game/units/unit_scene.h"

namespace korvex_test {

// Every filed object in filing order; queries test each one.
class ListGrid : public I3D::SpaceManagerInterface {
  public:
    void Add(I3D::ManagedObject* object) override;
    void Remove(I3D::ManagedObject* object) override;
    void Update(I3D::ManagedObject* object) override;
    void Query(const I3D::Vector3& centre, float radius, IGAME::ObjectList& list,
               const void* kind) const;
    bool Holds(I3D::ManagedObject* object) const;
    int updates = 0;

  private:
    std::vector<I3D::ManagedObject*> objects_;
};

struct GroundMark {
    float x, z;
    int amount, radius;
};

class TestScene : public IGAME::UnitScene {
  public:
    float GetHeight(float x, float z) override { return height(x, z); }
    I3D::Vector3 GetNormal(float x, float z) override { return normal(x, z); }
    void FindPath(float sx, float sz, float gx, float gz, I3D::GrowableArray<I3D::Vector2>& path,
                  bool water) override;
    void DarkenGround(float x, float z, int amount, int radius) override {
        marks.push_back({x, z, amount, radius});
    }

    std::function<float(float, float)> height = [](float, float) { return 0.0f; };
    std::function<I3D::Vector3(float, float)> normal = [](float, float) {
        return I3D::Vector3(0, 1, 0);
    };
    // Extra points between start and goal, when set.
    std::vector<I3D::Vector2> via;
    std::vector<GroundMark> marks;
    int pathRequests = 0;
    bool lastPathWater = false;
};

class TestSound : public IGAME::SoundPlayer {
  public:
    struct Played {
        std::string path;
        int copies;
        float pan;
    };
    void PlaySound(const char* path, int copies, float pan) override {
        played.push_back({path, copies, pan});
    }
    std::vector<Played> played;
};

class TestTree : public I3D::ManagedObject, public IGAME::ToppleTarget {
  public:
    explicit TestTree(I3D::Vector3 p) : position(p) {}
    void* GetOwner() override { return this; }
    const void* GetKind() override { return IGAME::ToppleTarget::Kind(); }
    void SetPos(float x, float y, float z) override { position = {x, y, z}; }
    const float* GetPos() override { return &position.x; }
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() override { return visible; }
    void Topple(const I3D::Vector3& v) override { toppled.push_back(v); }

    I3D::Vector3 position;
    std::vector<I3D::Vector3> toppled;
};

// Hands out the address of one word as every model and texture.
class TestModels : public IGAME::ModelSource {
  public:
    void* GetModel(const char* path) override;
    const char* GetTextureName(void*) override { return "camo.bmp"; }
    void* GetTexture(const char* path) override;
    int model = 0, texture = 0;
    bool failModel = false, textureText = false, missingTexture = false;
    std::vector<std::string> loaded, textures;
};

class UnitWorld : public IGAME::SpawnInterface {
  public:
    // Libraries from INI texts (the formats of Tanks.ini and Projectiles.ini).
    UnitWorld(const std::string& tanks, const std::string& projectiles);
    ~UnitWorld() override;

    void ISpawn(const IGAME::SpawnRequest& request) override;
    void QueryRadiusOfKind(const I3D::Vector3& centre, float radius, IGAME::ObjectList& list,
                           const void* kind) override;
    void QueryRadius(const I3D::Vector3& centre, float radius, IGAME::ObjectList& list) override;
    void RequestUnitDeletion(IGAME::Tank* unit) override { deadTanks.push_back(unit); }
    void RequestProjectileDeletion(IGAME::Projectile* p) override { deadProjectiles.push_back(p); }

    IGAME::Tank* AddUnit(int type, int owner, float x, float z, float heading = 0);
    // One physics step: units, projectiles, hits, deletions.
    void Step(float dt);
    void Run(float seconds, float dt = 1.0f / 30);
    void Collide();
    void DeleteDead();
    int Count(int kind) const;
    std::vector<IGAME::SpawnRequest> EffectsOf(int type) const;

    ScratchFolder folder;
    IGAME::TankLibrary tanks;
    IGAME::ProjectileLibrary projectiles;
    IGAME::FrameContext frame;
    ListGrid grid;
    ListGrid renderManager;
    TestScene scene;
    TestSound sound;
    // Outlives the units, which leave it when they go.
    IGAME::IdleCensus census;
    // Null: units and shells made by ISpawn get no models.
    IGAME::ModelSource* models = nullptr;
    std::vector<std::unique_ptr<IGAME::Tank>> units;
    std::vector<std::unique_ptr<IGAME::Projectile>> shells;
    std::vector<IGAME::SpawnRequest> effects;
    std::vector<IGAME::SpawnRequest> requests;
    std::vector<IGAME::Tank*> deadTanks;
    std::vector<IGAME::Projectile*> deadProjectiles;
    int deletedUnits = 0;
    int deletedProjectiles = 0;
};

}  // namespace korvex_test
