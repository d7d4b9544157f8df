/*
 * Builds a small but complete game world on a Direct3D device and takes it down again. The
 * constructor first writes libraries, pictures and models into the scratch folder, then makes
 * window, device, scene and world, each resting on the one before. CreateMission fills the world,
 * after which SpawnUnit and Step work on it. Texture options, texture manager and ground stamps
 * are reached through static calls rather than held here, so the destructor has to clear them too.
 */
#include "game/world/support/drawn_world.h"

#include "engine/core/ini_loader.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "engine/scene/terrain_painter.h"
#include "game/world/ground_stamps.h"
#include "game/world/support/world_fixture.h"

namespace korvex_test {

namespace {

constexpr const char* kClass = "WorldTestWindow";

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// Low byte first, as a bitmap file wants it: 54 becomes 36 00 00 00 in hex.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, uint32_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}

// A pyramid of four faces: enough geometry to be drawn and batched.
constexpr const char* kModelX = R"(xof 0303txt 0032
Mesh shape {
 5;
 -1.0; 0.0; -1.0;,
 1.0; 0.0; -1.0;,
 1.0; 0.0; 1.0;,
 -1.0; 0.0; 1.0;,
 0.0; 2.0; 0.0;;
 4;
 3;0,1,4;,
 3;1,2,4;,
 3;2,3,4;,
 3;3,0,4;;
}
)";

}  // namespace

std::string SolidBitmap(int width, int height, uint32_t rgb, int blackBorder) {
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16.
    int rowBytes = (width * 3 + 3) & ~3;
    std::string s = "BM";
    Put32(s, uint32_t(54 + rowBytes * height));
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, uint32_t(width));
    Put32(s, uint32_t(height));
    Put16(s, 1);
    Put16(s, 24);
    // Six zero fields bring the header to 54 bytes, the offset given above for the start of the
    // pixels.
    for (int i = 0; i < 6; ++i) Put32(s, 0);
    // A positive height means the bottom row is stored first; each pixel goes out as blue, green,
    // red.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            bool border = x < blackBorder || y < blackBorder || x >= width - blackBorder ||
                          y >= height - blackBorder;
            uint32_t c = border ? 0 : rgb;
            s.push_back(char(c & 0xFF));
            s.push_back(char((c >> 8) & 0xFF));
            s.push_back(char((c >> 16) & 0xFF));
        }
        s.append(size_t(rowBytes - width * 3), '\0');
    }
    return s;
}

DrawnWorld::DrawnWorld(I3D::PlatformBackend backend, int width, int height) {
    folder.Write("Libs/Tanks.ini", kWorldTanksIni);
    folder.Write("Libs/Projectiles.ini", kWorldProjectilesIni);
    folder.Write("Libs/ParticleEffects.ini", kWorldEffectsIni);
    for (int i = 0; i < I3D::kGroundTextureCount; ++i) {
        // Backslashes in the table's names are turned into slashes for the scratch folder. The
        // shade depends on the index, so texture 1 is 0x507030.
        std::string name = I3D::kGroundTextureNames[i];
        for (char& c : name)
            if (c == '\\') c = '/';
        folder.Write(name, SolidBitmap(64, 64, 0x406020u + uint32_t(i) * 0x101010u));
    }
    folder.Write("Textures/Water.bmp", SolidBitmap(64, 64, 0x2060C0));
    folder.Write("Textures/TerrainDetail.bmp", SolidBitmap(64, 64, 0x808080));
    folder.Write("Textures/Terrain.bmp", SolidBitmap(16, 16, 0x808080));
    folder.Write("Textures/Airfield.bmp", SolidBitmap(256, 86, 0x707070, 4));
    folder.Write("Textures/crater.bmp", SolidBitmap(64, 64, 0x302010, 8));
    folder.Write("Textures/Drag.bmp", SolidBitmap(16, 16, 0x305070, 2));
    folder.Write("Textures/SelectBox.bmp", SolidBitmap(16, 16, 0x60C060, 3));
    for (const char* tree : {"trees", "olivetree"}) {
        folder.Write(std::string("Textures/") + tree + ".bmp", SolidBitmap(32, 32, 0x207020));
        folder.Write(std::string("Textures/") + tree + "_alpha.bmp", SolidBitmap(32, 32, 0xFFFFFF));
    }
    for (const char* model : {"tree1", "palm1", "palm2", "olivetree", "tank", "turret", "house",
                              "ship", "jeep", "plane"})
        folder.Write(std::string("Models/") + model + ".x", kModelX);
    I3D::TextureOptions::Use(IniLoader::FromText("[Terrain]\nFile=Textures\\Terrain.bmp\n"));
    I3D::TextureManager::ReleaseAll();

    I3D::SelectPlatformBackend(backend);
    bool gl = backend == I3D::PlatformBackend::Gl;
    // Without video the window, device, scene and world stay null, Ok() says false, and the
    // destructor's checks skip what is missing.
    if (gl && !I3D::StartPlatformVideo()) return;
    WNDCLASSA c{};
    c.lpfnWndProc = Procedure;
    c.lpszClassName = kClass;
    RegisterClassA(&c);
    window = CreateWindowExA(0, kClass, "world", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr,
                             nullptr, nullptr, nullptr);
    d3d = gl ? I3D::CreateGLDirect3D() : I3D::CreateHeadlessDirect3D();
    D3DPRESENT_PARAMETERS params;
    params.Windowed = TRUE;
    params.hDeviceWindow = window;
    params.BackBufferWidth = UINT(width);
    params.BackBufferHeight = UINT(height);
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    if (d3d)
        d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device);
    // If no device came, this is null and scene and world are still built on it, so callers must
    // ask Ok() first.
    context.device = device;
    scene = std::make_unique<IGAME::QuadTreeScene>(context);
    world = std::make_unique<IGAME::World>(scene.get());
}

DrawnWorld::~DrawnWorld() {
    // The world was given a raw pointer to the scene, so it goes first. The stamps then need the
    // scene to release what they hold, and the textures go before the device.
    world.reset();
    if (scene) IGAME::GroundStamps::Process().Release(*scene);
    // The decal gives its picture back before the device goes.
    if (crater.texture) crater.texture->Release();
    crater.texture = nullptr;
    scene.reset();
    I3D::TextureManager::ReleaseAll();
    I3D::TextureOptions::Forget();
    if (device) device->Release();
    if (d3d) d3d->Release();
    // A window class can only be unregistered once its last window is gone.
    if (window) DestroyWindow(window);
    UnregisterClassA(kClass, nullptr);
}

void DrawnWorld::CreateMission(int seed) {
    IGAME::WorldDesc desc;
    desc.renderContext = &context;
    IGAME::MissionWay way;
    way.id = 1;
    way.pos1X = -700, way.pos1Z = -650, way.pos2X = 700, way.pos2Z = -650;
    desc.ways.Append(way);
    // The description takes the addresses of airfield and crater, which are therefore members and
    // not locals like desc; the destructor also reads crater.texture.
    airfield.posX = 300;
    airfield.posZ = -300;
    desc.airfields.Append(&airfield);
    craterType.texture = "crater.bmp";
    // The centre and the corners (0, 0), (64, 0) and (0, 64) match the 64 by 64 texels of
    // crater.bmp.
    craterType.centerX = craterType.centerZ = 32;
    craterType.bounds1X = craterType.bounds1Z = craterType.bounds2Z = craterType.bounds3X = 0;
    craterType.bounds2X = craterType.bounds3Z = 64;
    crater.type = &craterType;
    crater.posX = 280;
    crater.posZ = -260;
    desc.decals.Append(&crater);
    desc.seed = seed;
    world->Create(desc);
}

IGAME::Tank* DrawnWorld::SpawnUnit(int type, int owner, float x, float z, const char* name,
                                   int order, float tx, float tz, float heading) {
    IGAME::SpawnRequest r;
    r.kind = IGAME::SpawnUnit;
    r.type = type;
    r.owner = owner;
    r.order = order;
    r.position = {x, world->Terrain().GetHeight(x, z), z};
    r.heading = heading;
    r.targetX = tx;
    r.targetZ = tz;
    r.name = name;
    // Success is read from the tank list: if it grew, the old count is the index of the first new
    // unit, otherwise the caller gets null.
    int before = world->Tanks().Count();
    world->Spawn().ISpawn(r);
    return world->Tanks().Count() > before ? world->Tanks().Data()[before] : nullptr;
}

void DrawnWorld::Step(float dt) {
    frame.dt = dt;
    // The clock moves before the step, so Physics sees the time at the step's end.
    frame.now += dt;
    world->Physics(frame);
}

}  // namespace korvex_test
