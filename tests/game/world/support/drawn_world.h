#pragma once
// A world with its real scene on the headless device: a window that exists
// only in memory, the device on it, the quad tree, and a scratch working
// directory holding the libraries, pictures and models the mission asks
// for, all made here.

#include <memory>
#include <string>

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/resources/render_context.h"
#include "game/missions/support/scratch_folder.h"
#include "game/units/frame_context.h"
#include "game/world/quad_tree_scene.h"
#include "game/world/world.h"

namespace korvex_test {

// A 24-bit bitmap of one colour, or of a colour with a black (keyed out)
// border of the given width.
std::string SolidBitmap(int width, int height, uint32_t rgb, int blackBorder = 0);

class DrawnWorld {
  public:
    explicit DrawnWorld(I3D::PlatformBackend backend = I3D::PlatformBackend::Headless,
                        int width = 320, int height = 240);
    ~DrawnWorld();
    DrawnWorld(const DrawnWorld&) = delete;
    DrawnWorld& operator=(const DrawnWorld&) = delete;

    bool Ok() const { return device != nullptr; }
    void CreateMission(int seed = 7);
    IGAME::Tank* SpawnUnit(int type, int owner, float x, float z, const char* name, int order = 0,
                           float tx = 0, float tz = 0, float heading = 0);
    void Step(float dt = 0.05f);

    ScratchFolder folder;
    WorkingDirectory cwd{folder.Path()};
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    I3D::RenderContext context;
    IGAME::FrameContext frame;
    IGAME::MissionAirfield airfield;
    IGAME::DecalType craterType;
    IGAME::MissionDecal crater;
    std::unique_ptr<IGAME::QuadTreeScene> scene;
    std::unique_ptr<IGAME::World> world;
};

}  // namespace korvex_test
