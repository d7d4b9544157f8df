/*
 * Renders small meshes and models through a scene device and checks the outcome in the headless
 * record of draws and state changes. The mesh tests go through a subclass that counts its builds,
 * which shows when Render asks for device buffers and when it reuses them. The model tests set up
 * a data folder before the device, so texture names are looked up in a fresh working directory.
 * They cover a model with no texture name and names that point outside that directory.
 */
#include "engine/scene/renderable.h"

#include <gtest/gtest.h>

#include "engine/core/exceptions.h"
#include "engine/core/ini_loader.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/scene/renderable_model.h"
#include "engine/scene/support/scene_device.h"

namespace I3D {
namespace {

using namespace testing;

class CountingRenderable : public RenderableIndex {
  public:
    // Render reaches this when the device resources are missing, so the counter tells a rebuild
    // from a reuse.
    void Create(const RenderContext* context) override {
        ++creates;
        mesh.UploadVertices(context->device);
        mesh.UploadIndices(context->device);
    }
    int creates = 0;
};

void AddVertices(MeshBuffer<ModelVertex>& mesh, int count) {
    for (int i = 0; i < count; ++i)
        mesh.vertices.Append(ModelVertex{float(i), 0, 0, 0, 1, 0, 0, 0});
}

TEST(RenderableTest, ResourcesAreBuiltLazilyAndAgainAfterInvalidate) {
    SceneDevice device;
    CountingRenderable never;
    EXPECT_EQ(never.creates, 0);
    CountingRenderable r;
    AddVertices(r.mesh, 3);
    for (uint16_t i : {0, 1, 2}) r.mesh.indices.Append(i);
    r.Render(&device.Context());
    r.Render(&device.Context());
    EXPECT_EQ(r.creates, 1);
    // Invalidate makes the next Render call Create again, while the vertices and indices appended
    // earlier stay in the mesh for the second upload.
    r.Invalidate();
    r.Render(&device.Context());
    EXPECT_EQ(r.creates, 2);
}

TEST(RenderableTest, IndexedDrawNeedsBothBuffersAndCountsWholeTriangles) {
    SceneDevice device;
    HeadlessRecord* record = HeadlessRecordOf(device.Device());
    CountingRenderable noIndices;
    AddVertices(noIndices.mesh, 4);
    // Four vertices without an index must not reach the device, so the record stays empty.
    noIndices.Render(&device.Context());
    EXPECT_TRUE(record->draws.empty());

    CountingRenderable seven;
    AddVertices(seven.mesh, 4);
    // Seven indices hold 7 / 3 = 2 whole triangles, and the left-over index is not drawn.
    for (uint16_t i : {0, 1, 2, 0, 2, 3, 1}) seven.mesh.indices.Append(i);
    seven.Render(&device.Context());
    ASSERT_EQ(record->draws.size(), 1u);
    EXPECT_EQ(record->draws[0].primitiveCount, 2u);
    EXPECT_EQ(record->draws[0].numVertices, 4u);
    EXPECT_EQ(record->draws[0].stride, 32u);
    // 0x112 combines position, normal and one texture coordinate pair: 12 + 12 + 8 bytes give the
    // stride of 32.
    EXPECT_EQ(record->draws[0].state.fvf, 0x112u);
}

TEST(RenderableTest, NewMeshBufferStartsEmptyWithRoomForSixtyFour) {
    MeshBuffer<TwoLayerVertex> mesh;
    EXPECT_EQ(mesh.vertices.Count(), 0);
    EXPECT_EQ(mesh.vertices.Capacity(), 64);
    EXPECT_EQ(mesh.indices.Capacity(), 64);
    EXPECT_EQ(mesh.vertexBuffer, nullptr);
    SceneDevice device;
    mesh.UploadVertices(device.Device());  // empty: no buffer
    EXPECT_EQ(mesh.vertexBuffer, nullptr);
}

TEST(RenderableModelTest, ModelWithoutTextureNameDrawsWithNoTexture) {
    SceneDataFolder folder;
    SceneDevice device;
    Model model;
    model.ReadKxm(IniLoader::FromText(""));
    RenderableModel instance;
    // Without a model nothing happens at all.
    HeadlessRecord* record = HeadlessRecordOf(device.Device());
    instance.Render(&device.Context());
    EXPECT_TRUE(record->changes.empty());
    instance.model = &model;
    IDirect3DTexture8* other = nullptr;
    device.Device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other);
    // A texture is bound beforehand so that the null read back below proves that Render cleared
    // the stage, not that it was empty all along.
    device.Device()->SetTexture(0, other);
    instance.Render(&device.Context());
    IDirect3DBaseTexture8* bound = nullptr;
    device.Device()->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    other->Release();
    EXPECT_EQ(instance.GetOwner(), nullptr);
    EXPECT_EQ(instance.GetKind(), RenderableModel::Kind());
}

TEST(RenderableModelTest, TextureNamesLeavingTheFolderFailAsMissingFiles) {
    SceneDataFolder folder;
    SceneDevice device;
    // The names climb out with either kind of slash, start at the root, or carry a drive letter.
    for (const char* name :
         {"../../etc/passwd.bmp", "..\\Sounds\\x.bmp", "/etc/x.bmp", "C:\\x.bmp"}) {
        Model model;
        model.ReadKxm(IniLoader::FromText(""));
        model.textureName = name;
        RenderableModel instance;
        instance.model = &model;
        try {
            instance.Render(&device.Context());
            ADD_FAILURE() << name << " was drawn";
        } catch (const IEX::TextException& e) {
            EXPECT_EQ(
                std::string(e.Text()),
                std::string("TextureManager::Load: Couldn't open texture file: Textures\\") + name);
        }
        // A failed load must leave the instance without a texture.
        EXPECT_EQ(instance.texture, nullptr);
    }
}

}  // namespace
}  // namespace I3D
