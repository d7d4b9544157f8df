// Models and textures drawn by the gl device and read back: a textured,
// lit ".x" cube and an alpha-tested ".kxm" leaf. The picture is also saved
// as gltest_resources_models.png beside the run folder for a person to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/frame_capture.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/model.h"
#include "engine/resources/support/bitmap_files.h"
#include "engine/resources/support/data_folder.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "support/shown_device.h"

namespace I3D {
namespace {

constexpr int kW = 320, kH = 240;
constexpr D3DCOLOR kBackground = 0xFF203050;

// Builds a left-handed view matrix for row vectors: the camera axes stand in the columns, and the
// bottom row moves the eye to the origin. The up vector must not be parallel to the viewing
// direction, or its cross product with z has no length to normalize.
Matrix4 LookAt(const Vector3& eye, const Vector3& at, const Vector3& up) {
    Vector3 z = Normalize(at - eye), x = Normalize(Cross(up, z)), y = Cross(z, x);
    Matrix4 m = Matrix4::Identity();
    m.m[0][0] = x.x, m.m[1][0] = x.y, m.m[2][0] = x.z, m.m[3][0] = -Dot(x, eye);
    m.m[0][1] = y.x, m.m[1][1] = y.y, m.m[2][1] = y.z, m.m[3][1] = -Dot(y, eye);
    m.m[0][2] = z.x, m.m[1][2] = z.y, m.m[2][2] = z.z, m.m[3][2] = -Dot(z, eye);
    return m;
}

// Left-handed projection for row vectors. m[2][3] = 1 copies the view depth into w, and the
// division by w maps zn to 0 and zf to 1. With 0.5 and 50, q is 50 / 49.5: depth 0.5 gives 0.5q -
// 0.5q = 0, and depth 50 gives 49.5q / 50 = 1.
Matrix4 Perspective(float fovY, float aspect, float zn, float zf) {
    Matrix4 m;
    float ys = 1.0f / std::tan(fovY / 2), q = zf / (zf - zn);
    m.m[0][0] = ys / aspect;
    m.m[1][1] = ys;
    m.m[2][2] = q;
    m.m[2][3] = 1;
    m.m[3][2] = -zn * q;
    return m;
}

// A cube of side 2 with four positions per face (so each face gets the
// whole texture), written in the ordinary ".x" winding.
std::string CubeX() {
    // n points out of the cube and u, v span the face. In all six rows u x v = n, so the corners
    // turn the same way on each face; a row that breaks this would be culled from the wrong side.
    struct Face {
        Vector3 n, u, v;
    };
    const Face faces[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    // Corner c lies at n + u * su[c] + v * sv[c]. Corner 1 of the first face is (1, 0, 0) + (0, 1,
    // 0) - (0, 0, 1) = (1, 1, -1).
    const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    const char* uv[4] = {"0.0;1.0;", "1.0;1.0;", "1.0;0.0;", "0.0;0.0;"};
    std::string positions, faceList, coords;
    for (int f = 0; f < 6; ++f) {
        for (int c = 0; c < 4; ++c) {
            Vector3 p = faces[f].n + faces[f].u * su[c] + faces[f].v * sv[c];
            // Entries are parted by ";," and the last one of a list ends in ";;", hence the test
            // for the final corner of the final face.
            positions += std::to_string(p.x) + ";" + std::to_string(p.y) + ";" +
                         std::to_string(p.z) + ";" + (f == 5 && c == 3 ? ";\n" : ",\n");
            coords += std::string(uv[c]) + (f == 5 && c == 3 ? ";\n" : ",\n");
        }
        // Each face is split along the diagonal from its first to its third corner: face 2 starts
        // at position 8 and gives 8, 9, 10 and 8, 10, 11.
        int b = 4 * f;
        faceList += "3;" + std::to_string(b) + "," + std::to_string(b + 1) + "," +
                    std::to_string(b + 2) + ";,\n3;" + std::to_string(b) + "," +
                    std::to_string(b + 2) + "," + std::to_string(b + 3) +
                    (f == 5 ? ";;\n" : ";,\n");
    }
    // The frame scales by 0.8, so the side facing the camera ends up at z = -0.8 in model space,
    // the point the test samples. The twelve zeros give every triangle material 0.
    return "xof 0303txt 0032\nFrame crate {\n FrameTransformMatrix {\n"
           "  0.8,0.0,0.0,0.0, 0.0,0.8,0.0,0.0, 0.0,0.0,0.8,0.0, 0.0,0.0,0.0,1.0;;\n }\n"
           " Mesh box {\n24;\n" +
           positions + "12;\n" + faceList + " MeshTextureCoords {\n24;\n" + coords +
           " }\n MeshMaterialList { 1; 12; 0,0,0,0,0,0,0,0,0,0,0,0;;\n"
           "  Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;\n"
           "   TextureFilename { \"crate.bmp\"; }\n  }\n }\n }\n}\n";
}

const char* kLeafKxm =
    "[Vertices]\n0 = -1, -1, 0, 0, 1\n1 = 1, -1, 0, 1, 1\n2 = 1, 1, 0, 1, 0\n3 = -1, 1, 0, 0, 0\n"
    "[Triangles]\n0 = 0, 1, 2\n1 = 2, 3, 0\n[Texture]\nName = leaf.bmp\n";

class ResourcesModelRender : public ::testing::Test {
  protected:
    // The backend is selected before the device is opened, so that the device comes from Gl.
    void SetUp() override {
        SelectPlatformBackend(PlatformBackend::Gl);
        ASSERT_TRUE(KorvexTest::OpenShownDevice("ResourcesModelRender", kW, kH, shown));
        context.device = device;
        TextureOptions::Forget();
    }
    // Textures are released while the device they were made on is still open.
    void TearDown() override {
        TextureManager::ReleaseAll();
        TextureOptions::Forget();
        KorvexTest::CloseShownDevice("ResourcesModelRender", shown);
    }

    void WriteContent() {
        folder.Write("Textures\\Textures.ini", "");
        // A checker of four colours with a dark frame.
        folder.Write("Textures\\crate.bmp", KorvexTest::Bmp24(64, 64, [](int x, int y) {
                         // The frame is 4 pixels wide and the checks 16. Pixel (20, 5) falls in
                         // check 1 + 0, which is odd and in the left half, so it is orange; an odd
                         // check on the right is blue.
                         if (x < 4 || y < 4 || x >= 60 || y >= 60) return 0x302010u;
                         bool odd = ((x / 16) + (y / 16)) % 2;
                         return odd ? (x < 32 ? 0xE0A040u : 0x40A0E0u) : 0xF0F0E0u;
                     }));
        // A green leaf: colour everywhere, its shape only in the alpha image.
        folder.Write("Textures\\leaf.bmp", KorvexTest::Bmp24(64, 64, [](int x, int y) {
                         // Green runs from 150 to 213 while red stays at 40 to 103 and blue at 40.
                         // The test's comparison of the channels relies on this gap.
                         return uint32_t((40 + y) << 16 | (150 + x) << 8 | 40);
                     }));
        // The model names only leaf.bmp; the texture loader has to find this image by its "_alpha"
        // name.
        folder.Write("Textures\\leaf_alpha.bmp", KorvexTest::Bmp8(64, 64, {}, [](int x, int y) {
                         // Pixels are mapped to -1 to 1 and kept inside a circle of radius 0.89. A
                         // point at (0.9, 0.9) gives 1.62, well over 0.8, and is transparent.
                         float dx = (x - 31.5f) / 31.5f, dy = (y - 31.5f) / 31.5f;
                         return dx * dx + dy * dy < 0.8f ? 255 : 0;
                     }));
        folder.Write("Models\\crate.x", CubeX());
        folder.Write("Models\\leaf.kxm", kLeafKxm);
    }

    void SetUpCamera() {
        context.view = LookAt({0, 1.5f, -5}, {0, 0, 0}, {0, 1, 0});
        context.projection = Perspective(0.9f, float(kW) / kH, 0.5f, 50);
        // Row vectors meet the leftmost matrix first, so view stands before projection.
        context.viewProjection = context.view * context.projection;
        device->SetTransform(D3DTS_VIEW, &context.view);
        device->SetTransform(D3DTS_PROJECTION, &context.projection);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_AMBIENT, 0x00505050);
        D3DMATERIAL8 material;
        material.Diffuse = {1, 1, 1, 1};
        material.Ambient = {1, 1, 1, 1};
        device->SetMaterial(&material);
        D3DLIGHT8 light;
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        // The direction is the way the light travels: right, down and away from the camera, so it
        // strikes the sides the camera sees.
        light.Direction = Normalize(Vector3(0.6f, -0.8f, 1.0f));
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        for (DWORD s : {D3DTSS_MAGFILTER, D3DTSS_MINFILTER}) {
            device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(s), D3DTEXF_LINEAR);
        }
        device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    }

    void Draw(Model& model, const Matrix4& world) {
        device->SetTransform(D3DTS_WORLD, &world);
        std::optional<std::string> path = model.TexturePath();
        ASSERT_TRUE(path.has_value());
        device->SetTexture(0, TextureManager::GetTexture(context, path->c_str(), nullptr, 0));
        model.Render(context);
    }

    // Where a world point lands on the screen, in pixels.
    std::pair<int, int> ScreenOf(const Vector3& p, const Matrix4& world) const {
        // The range -1 to 1 becomes 0 to the picture size, and y is flipped because pixel rows
        // count downwards. The origin of that range lands on (160, 120).
        Vector3 ndc = TransformCoord(p, world * context.viewProjection);
        return {int((ndc.x + 1) * 0.5f * kW), int((1 - ndc.y) * 0.5f * kH)};
    }

    KorvexTest::DataFolder folder;
    KorvexTest::ShownDevice shown;
    // These are references into shown, so they follow the fields once the device has been opened.
    HWND& window = shown.window;
    IDirect3D8*& d3d = shown.d3d;
    IDirect3DDevice8*& device = shown.device;
    RenderContext context;
};

TEST_F(ResourcesModelRender, TexturedCubeAndAlphaTestedLeaf) {
    WriteContent();
    Model crate, leaf;
    crate.Create(context, "Models\\crate.x");
    leaf.Create(context, "Models\\leaf.kxm");
    // The ".x" cube gets three vertices for each of its 12 triangles, while the ".kxm" leaf keeps
    // its four shared ones.
    ASSERT_EQ(crate.Vertices().Count(), 36);
    ASSERT_EQ(leaf.Vertices().Count(), 4);

    SetUpCamera();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    device->BeginScene();
    // The rotation comes first, so the crate turns about its own centre before it moves left.
    Matrix4 crateWorld = Matrix4::RotationY(0.6f) * Matrix4::Translation(-1.6f, 0, 0);
    Draw(crate, crateWorld);
    Matrix4 leafWorld = Matrix4::RotationY(-0.3f) * Matrix4::Translation(1.7f, 0.2f, 0);
    // BeginBatch turns on the alpha test that cuts out the leaf. Culling is switched off after it
    // because the leaf is a single flat sheet, and EndBatch sets the states back.
    leaf.BeginBatch(context);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Draw(leaf, leafWorld);
    leaf.EndBatch(context);
    device->EndScene();

    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    ASSERT_TRUE(ReadBackBuffer(device, &pixels, &w, &h));
    ASSERT_EQ(w, UINT(kW));
    std::string png =
        (std::filesystem::path(KORVEX_RUN_DIR).parent_path() / "gltest_resources_models.png")
            .string();
    EXPECT_TRUE(WritePng(png, pixels.data(), w, h));
    // The top byte is masked off so that only the colour is compared.
    auto at = [&](std::pair<int, int> p) {
        return pixels[size_t(p.second) * w + p.first] & 0xFFFFFF;
    };

    EXPECT_EQ(at({2, 2}), kBackground & 0xFFFFFF);
    // The crate's front face centre is textured and lit, not background.
    EXPECT_NE(at(ScreenOf({0, 0, -0.8f}, crateWorld)), kBackground & 0xFFFFFF);
    // The leaf's middle is green; its corner is cut away by the alpha test.
    uint32_t middle = at(ScreenOf({0, 0, 0}, leafWorld));
    int r = int(middle >> 16), g = int((middle >> 8) & 0xFF), b = int(middle & 0xFF);
    EXPECT_GT(g, r);
    EXPECT_GT(g, b);
    EXPECT_EQ(at(ScreenOf({0.9f, 0.9f, 0}, leafWorld)), kBackground & 0xFFFFFF);
}

}  // namespace
}  // namespace I3D
