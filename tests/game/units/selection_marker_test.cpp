// The selection square and health bar on the headless device.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/render_context.h"
#include "engine/resources/texture_manager.h"
#include "game/units/tank.h"
#include "support/unit_data.h"
#include "support/unit_world.h"

namespace korvex_test {
namespace {

// A window class needs a procedure; this one leaves each message to the default handling.
LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// A 2 x 2 white 24-bit bitmap.
std::string TinyBitmap() {
    // 54 bytes of headers, then the pixels. A row of two 3-byte pixels is 6 bytes, padded to 8
    // because bitmap rows end on a multiple of four, so two rows take 16.
    std::string b(54 + 16, '\0');
    // Copies the number in the machine's own byte order, which matches the format on little-endian
    // machines only.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    put16(26, 1);
    put16(28, 24);
    put32(34, 16);
    for (size_t i = 54; i < b.size(); ++i) b[i] = char(0xFF);
    return b;
}

// Sets up a window, a headless device and the marker texture for each test. Tests call
// RenderSelection and read the logged draws from record, which belongs to the device.
class SelectionMarkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before the window and the device are made, so that both come from the headless
        // platform.
        I3D::UseHeadlessPlatform();
        WNDCLASSA c{};
        c.lpfnWndProc = Procedure;
        c.lpszClassName = "UnitMarkerTest";
        RegisterClassA(&c);
        window = CreateWindowExA(0, "UnitMarkerTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS params{};
        params.Windowed = TRUE;
        params.hDeviceWindow = window;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &params, &device),
                  D3D_OK);
        record = I3D::HeadlessRecordOf(device);
        context.device = device;
        // The world's folder is the working directory, so the relative texture path leads to this
        // file.
        world.folder.Write("Textures/SelectBox.bmp", TinyBitmap());
        world.folder.Write("Textures/Textures.ini", "");
    }
    void TearDown() override {
        // The units own the marker and bar meshes, so they go first, then the textures, and the
        // device only after both.
        world.units.clear();
        I3D::TextureManager::ReleaseAll();
        // A failed ASSERT in SetUp still leads here, with these pointers possibly null.
        if (device) device->Release();
        if (d3d) d3d->Release();
        DestroyWindow(window);
        UnregisterClassA("UnitMarkerTest", nullptr);
    }

    UnitWorld world{kTanksIni, kProjectilesIni};
    // Needs the folder of world and is therefore declared after it; it is also destroyed first,
    // which leaves the folder before the world goes away.
    WorkingDirectory cwd{world.folder.Path()};
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    I3D::HeadlessRecord* record = nullptr;
    I3D::RenderContext context;
};

TEST_F(SelectionMarkerTest, DrawsTheSquareAndTheBarScaledByDepth) {
    IGAME::Tank* unit = world.AddUnit(kTank, 2, 0, 10);
    record->ClearLog();
    unit->RenderSelection(context);
    ASSERT_EQ(record->draws.size(), 2u);
    const I3D::HeadlessDraw& square = record->draws[0];
    const I3D::HeadlessDraw& bar = record->draws[1];
    EXPECT_NE(square.textures[0], nullptr);
    EXPECT_EQ(bar.textures[0], nullptr);
    // The background is weighted by one minus the source colour, so black texels of the square
    // leave it unchanged.
    EXPECT_EQ(square.state.RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCCOLOR));
    EXPECT_EQ(bar.state.RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ZERO));
    EXPECT_EQ(square.state.RenderState(D3DRS_ALPHAREF), 16u);
    EXPECT_EQ(square.state.RenderState(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(square.primitiveCount, 2u);
    // Depth 10, size 5: the square spans 2 units on screen.
    EXPECT_FLOAT_EQ(square.state.world.m[0][0], 2.0f);
    EXPECT_EQ(square.state.view, I3D::Matrix4::Identity());
    // Blending is on for the bar as well, but its destination factor of zero lets nothing of the
    // background through.
    EXPECT_EQ(record->draws.back().state.RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));

    EXPECT_EQ(unit->markerMesh.Vertices()[0].colour, 0xFF0000FFu);  // side 2 is blue
    // The bar follows the health at the next draw.
    unit->Damage(nullptr, 25);
    unit->RenderSelection(context);
    EXPECT_FLOAT_EQ(unit->barMesh.Vertices()[1].x, 0.5f);
    // Colours are packed as alpha, red, green, blue: after the damage the bar has full green and
    // about half red.
    EXPECT_EQ(unit->barMesh.Vertices()[1].colour, 0xFF7FFF00u);
    EXPECT_FLOAT_EQ(unit->barMesh.Vertices()[2].y, 1.4f);
}

TEST_F(SelectionMarkerTest, NothingIsDrawnForAUnitCloserThanFour) {
    IGAME::Tank* unit = world.AddUnit(kTank, 1, 0, 3);
    // A translation by zero is the identity, so the unit's z of 3 is its depth, below the limit of
    // 4.
    context.view = I3D::Matrix4::Translation(0, 0, 0);
    record->ClearLog();
    unit->RenderSelection(context);
    EXPECT_TRUE(record->draws.empty());
    // The states are put back all the same.
    I3D::DeviceState after;
    // The two states are read from the device because no draw was logged that could show them.
    // Blending off and lighting on are the Direct3D defaults, the opposite of what the marker
    // draws with.
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &after.renderStates[D3DRS_ALPHABLENDENABLE]);
    device->GetRenderState(D3DRS_LIGHTING, &after.renderStates[D3DRS_LIGHTING]);
    EXPECT_EQ(after.RenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(after.RenderState(D3DRS_LIGHTING), DWORD(TRUE));
}

TEST_F(SelectionMarkerTest, AMissingMarkerTextureNamesTheDrawStep) {
    // Removed before the first draw, as a texture already loaded could be used without its file.
    std::filesystem::remove(world.folder.Path() / "Textures/SelectBox.bmp");
    IGAME::Tank* unit = world.AddUnit(kTank, 1, 0, 10);
    try {
        unit->RenderSelection(context);
        ADD_FAILURE() << "drew without the marker texture";
    } catch (const IEX::TextException& e) {
        EXPECT_NE(std::string(e.Text()).find("SelectBox"), std::string::npos) << e.Text();
    }
}

TEST_F(SelectionMarkerTest, AfterADeviceResetTheBuffersAreMadeAgain) {
    IGAME::Tank* unit = world.AddUnit(kTank, 1, 0, 10);
    unit->RenderSelection(context);
    // Init3D is called directly in place of a real reset; both draws must then appear again.
    unit->Init3D();
    record->ClearLog();
    unit->RenderSelection(context);
    EXPECT_EQ(record->draws.size(), 2u);
}

TEST_F(SelectionMarkerTest, ANewDeviceAtTheOldAddressGetsBuffersOfItsOwn) {
    IGAME::Tank* unit = world.AddUnit(kTank, 1, 0, 10);
    unit->RenderSelection(context);
    ASSERT_EQ(record->draws.size(), 2u);
    // Held here so that a new buffer cannot take its address.
    auto* square = const_cast<IDirect3DVertexBuffer8*>(record->draws[0].stream);
    square->AddRef();
    // The device pointer stays the same here, so comparing device addresses cannot tell that the
    // old buffers are out of date.
    I3D::RenewHeadlessDevice(device);
    record->ClearLog();
    unit->RenderSelection(context);
    ASSERT_EQ(record->draws.size(), 2u);
    // While the extra reference keeps the old buffer's address taken, a different pointer proves
    // that a new buffer was made.
    EXPECT_NE(record->draws[0].stream, square);
    square->Release();
}

}  // namespace
}  // namespace korvex_test
