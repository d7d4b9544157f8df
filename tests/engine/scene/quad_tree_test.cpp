#include "engine/scene/quad_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/exceptions.h"
#include "engine/core/random.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/resources/texture_manager.h"
#include "engine/scene/support/scene_device.h"
#include "engine/scene/support/scene_fixtures.h"
#include "engine/scene/terrain.h"

namespace I3D {
namespace {

using namespace testing;

// A managed object that is not a model instance.
class Marker : public ManagedObject {
  public:
    void* GetOwner() override { return this; }
    const void* GetKind() override {
        static const int kKind = 0;
        return &kKind;
    }
    void SetPos(float x, float y, float z) override { pos[0] = x, pos[1] = y, pos[2] = z; }
    const float* GetPos() override { return pos; }
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() override { return visible; }
    float pos[3] = {0, 0, 0};
};

// One world-sized tree over the mission-like terrain, built once: 64
// patch textures are painted for it.
class QuadTreeTest : public ::testing::Test {
  protected:
    // A model of one triangle, one unit on a side, on the device.
    void LoadTriangle(Model& model) {
        model.ReadXText(
            "xof 0302txt 0032\nMesh {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;0.0;1.0;;\n"
            " 1;\n 3;0,1,2;;\n}\n",
            "triangle.x");
        model.Upload(Context().device);
    }
    static void SetUpTestSuite() {
        folder_ = new SceneDataFolder;
        device_ = new SceneDevice;
        terrain_ = new Terrain;
        CreateMissionLikeTerrain(*terrain_);
        SetWorldCamera(device_->Context());
        tree_ = new QuadTree;
        tree_->Create(QuadTreeDesc{3, 7, 2048, terrain_, &device_->Context()});
    }
    static void TearDownTestSuite() {
        delete tree_;
        delete terrain_;
        delete device_;
        delete folder_;
    }
    void SetUp() override {
        SetWorldCamera(device_->Context());
        tree_->Invalidate();
        tree_->Render(&device_->Context());
    }

    static QuadTree& Tree() { return *tree_; }
    static RenderContext& Context() { return device_->Context(); }

    static void CollectLevel(QTNode* node, int level, std::vector<QTNode*>& out) {
        if (node->level == level) {
            out.push_back(node);
            return;
        }
        for (QTNode* child : node->children)
            if (child) CollectLevel(child, level, out);
    }
    static std::vector<QTNodeTerraTex*> Patches() {
        std::vector<QTNode*> nodes;
        CollectLevel(tree_->Root(), 3, nodes);
        std::vector<QTNodeTerraTex*> patches;
        for (QTNode* n : nodes) patches.push_back(static_cast<QTNodeTerraTex*>(n));
        return patches;
    }

    // The whole map squeezed into the middle of the view, in front of the
    // near plane: no patch lies beyond a side of it.
    static Matrix4 WholeMapView() { return Matrix4::Translation(0, 0, 3000); }
    static Matrix4 WholeMapProjection() {
        return Matrix4::Diagonal(1.0f / 4096, 1.0f / 4096, 1.0f / 8192, 1);
    }
    static void SetDeviceView(IDirect3DDevice8* device, const Matrix4& view,
                              const Matrix4& projection) {
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
    }

    static SceneDataFolder* folder_;
    static SceneDevice* device_;
    static Terrain* terrain_;
    static QuadTree* tree_;
};

SceneDataFolder* QuadTreeTest::folder_ = nullptr;
SceneDevice* QuadTreeTest::device_ = nullptr;
Terrain* QuadTreeTest::terrain_ = nullptr;
QuadTree* QuadTreeTest::tree_ = nullptr;

TEST_F(QuadTreeTest, WorldTreeHasSixtyFourPatchesOfThirtyThreeSquaredVertices) {
    auto patches = Patches();
    ASSERT_EQ(patches.size(), 64u);
    for (QTNodeTerraTex* p : patches) {
        EXPECT_EQ(p->n, 33);
        EXPECT_EQ(p->vertexGrid.size(), 33u * 33u);
        EXPECT_FLOAT_EQ(p->bounds.maxX - p->bounds.minX, 256);
        EXPECT_NE(p->patchTexture, nullptr);
        EXPECT_EQ(p->grid[0], 0);
        EXPECT_EQ(p->grid[4], 16 * 33 + 16);
        EXPECT_EQ(p->grid[8], 33 * 33 - 1);
    }
    std::vector<QTNode*> leaves;
    CollectLevel(Tree().Root(), 7, leaves);
    ASSERT_EQ(leaves.size(), 64u * 256u);
    for (QTNode* leaf : leaves) {
        auto* t = static_cast<QTNodeTerra*>(leaf);
        ASSERT_FLOAT_EQ(leaf->bounds.maxX - leaf->bounds.minX, 16);
        // 2 x 2 cells of 8 world units.
        ASSERT_EQ(t->grid[2] - t->grid[0], 2);
        ASSERT_EQ(t->grid[6] - t->grid[0], 2 * 33);
        ASSERT_FALSE(leaf->HasChildren());
    }
}

TEST_F(QuadTreeTest, NeighboursAreSameLevelNodesAcrossEachEdge) {
    std::vector<QTNode*> nodes;
    CollectLevel(Tree().Root(), 5, nodes);
    for (QTNode* n : nodes) {
        if (QTNode* north = n->neighbours[kNorth]) {
            EXPECT_EQ(north->level, 5);
            EXPECT_FLOAT_EQ(north->bounds.minZ, n->bounds.maxZ);
            EXPECT_FLOAT_EQ(north->bounds.minX, n->bounds.minX);
        } else {
            EXPECT_FLOAT_EQ(n->bounds.maxZ, 1024);
        }
        if (QTNode* east = n->neighbours[kEast])
            EXPECT_FLOAT_EQ(east->bounds.minX, n->bounds.maxX);
        else
            EXPECT_FLOAT_EQ(n->bounds.maxX, 1024);
    }
}

TEST_F(QuadTreeTest, TexelMapping) {
    EXPECT_EQ(Tree().TexelX(-1023.5f), 0);
    EXPECT_EQ(Tree().TexelX(-1022), 1);
    EXPECT_EQ(Tree().TexelX(1024), 255);
    EXPECT_EQ(Tree().TexelX(-1024), -1);
    EXPECT_EQ(Tree().TexelZ(-1022), 254);
    EXPECT_EQ(Tree().TexelZ(1024), 0);
    EXPECT_EQ(Tree().TexelX(NAN), -1);
    auto patches = Patches();
    // Beyond +1024 the last patch column is used.
    IDirect3DTexture8* last = Tree().PatchTextureAt(1000, 0, 0);
    EXPECT_NE(last, nullptr);
    EXPECT_EQ(Tree().PatchTextureAt(5000, 0, 0), last);
    EXPECT_NE(Tree().PatchTextureAt(-1000, 0, 0), last);
}

TEST_F(QuadTreeTest, PatchTexturesAreThePaintedImages) {
    auto patches = Patches();
    QTNodeTerraTex* p = patches[9];
    GroundSet unused;  // the folder's bitmaps are what the device path reads
    IDirect3DTexture8* fresh = terrain_->GetTexture(Context(), p->bounds.minX, p->bounds.minZ,
                                                    p->bounds.maxX, p->bounds.maxZ);
    ASSERT_NE(fresh, nullptr);
    D3DSURFACE_DESC desc;
    fresh->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(fresh->GetLevelCount(), 9u);
    for (int k = 0; k < 200; ++k) {
        int x = (k * 37) % 256, y = (k * 101) % 256;
        ASSERT_EQ(TexelAt(fresh, x, y), TexelAt(p->patchTexture, x, y));
    }
    fresh->Release();
}

// Entries of an object over the whole tree, counted without changing it.
int EntriesOf(const QTNode* node, const ManagedObject* object) {
    int n = 0;
    if (node->IsTerrain()) {
        const auto& objects = static_cast<const QTNodeTerra*>(node)->objects;
        for (int i = 0; i < objects.Count(); ++i) n += objects.Data()[i].object == object;
    }
    for (const QTNode* child : node->children)
        if (child) n += EntriesOf(child, object);
    return n;
}

TEST_F(QuadTreeTest, ObjectOnTheMidlineGoesToTheLowHalfAndMovesOnUpdate) {
    Marker m;
    m.SetPos(0, 0, 100);
    Tree().SpaceManager().Add(&m);
    const QTNode* leaf = Tree().LeafOf(&m);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->level, 7);
    EXPECT_FLOAT_EQ(leaf->bounds.maxX, 0);
    int listed = 0;
    for (QTNodeTerraTex* p : Patches())
        listed += p->objects.Count() > 0 && p->objects[0].object == &m;
    EXPECT_EQ(listed, 1);
    m.SetPos(0.001f, 0, 100);
    Tree().SpaceManager().Update(&m);
    const QTNode* moved = Tree().LeafOf(&m);
    ASSERT_NE(moved, nullptr);
    EXPECT_FLOAT_EQ(moved->bounds.minX, 0);
    // Staying inside the leaf is no refiling.
    void* filing = m.handle;
    m.SetPos(0.5f, 0, 101);
    Tree().SpaceManager().Update(&m);
    EXPECT_EQ(m.handle, filing);
    EXPECT_EQ(Tree().LeafOf(&m), moved);
    Tree().SpaceManager().Remove(&m);
    EXPECT_EQ(m.handle, nullptr);
    EXPECT_EQ(EntriesOf(Tree().Root(), &m), 0);
}

TEST_F(QuadTreeTest, NullObjectsAreProgrammingErrors) {
    try {
        Tree().SpaceManager().Add(nullptr);
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "QuadTree::CISpaceMgr::AddManagedObject added NULL Object");
    }
    try {
        Tree().AddVisibleObject(nullptr);
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "QuadTree::AddVisibleObject added NULL Object");
    }
    RenderableModel noModel;
    try {
        Tree().AddVisibleObject(&noModel);
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "QuadTree::AddVisibleObject: RM->Mdl is NULL");
    }
}

TEST_F(QuadTreeTest, VisibleSetGroupsByTextureThenModel) {
    Model modelA, modelB;
    auto* texture = reinterpret_cast<IDirect3DTexture8*>(0x1000);
    RenderableModel a, b, c;
    a.model = &modelA, a.texture = texture;
    b.model = &modelA, b.texture = texture;
    c.model = &modelB, c.texture = texture;
    size_t before = Tree().VisibleModels().size();
    Tree().AddVisibleObject(&a);
    Tree().AddVisibleObject(&b);
    Tree().AddVisibleObject(&c);
    const auto& groups = Tree().VisibleModels();
    ASSERT_EQ(groups.size(), before + 1);
    const auto& group = groups.back();
    ASSERT_EQ(group.models.size(), 2u);
    EXPECT_EQ(group.models[0].instances.size(), 2u);
    EXPECT_EQ(group.models[1].instances.size(), 1u);
    Tree().DeleteVisibleObject(&a);
    Tree().DeleteVisibleObject(&a);
    EXPECT_EQ(group.models[0].instances.size(), 1u);
    Tree().AddVisibleObject(&b);
    EXPECT_THROW(Tree().DeleteVisibleObject(&b), IEX::TextException);
    Tree().DeleteVisibleObject(&c);
    // An instance whose texture changed after it was listed still leaves.
    Tree().AddVisibleObject(&c);
    c.texture = nullptr;
    Tree().DeleteVisibleObject(&c);
    EXPECT_TRUE(group.models[1].instances.empty());
    // Leaving moves the group's last instance into the freed place.
    RenderableModel d, e, f;
    for (RenderableModel* r : {&d, &e, &f}) {
        r->model = &modelB, r->texture = texture;
        Tree().AddVisibleObject(r);
    }
    const auto& instances = group.models[1].instances;
    Tree().DeleteVisibleObject(&d);
    EXPECT_EQ(instances, (std::vector<RenderableModel*>{&f, &e}));
    Tree().DeleteVisibleObject(&f);
    EXPECT_EQ(instances, (std::vector<RenderableModel*>{&e}));
    Tree().DeleteVisibleObject(&e);
    Marker other;
    Tree().AddVisibleObject(&other);  // accepted, not listed
    Tree().DeleteVisibleObject(&other);
}

TEST_F(QuadTreeTest, ObjectsInDrawnNodesAreVisibleAndListedOnce) {
    Model model;
    RenderableModel inView, behind;
    inView.model = behind.model = &model;
    inView.SetPos(0, 0, 0);      // in front of the camera at (0, 400, -400)
    behind.SetPos(0, 0, -1000);  // behind it
    Tree().SpaceManager().Add(&inView);
    Tree().SpaceManager().Add(&behind);
    EXPECT_TRUE(inView.IsVisible());
    auto count = [&](RenderableModel* r) {
        int n = 0;
        for (const auto& tg : Tree().VisibleModels())
            for (const auto& mg : tg.models)
                for (RenderableModel* i : mg.instances) n += i == r;
        return n;
    };
    EXPECT_EQ(count(&inView), 1);
    EXPECT_EQ(count(&behind), 0);
    // A new scene lists it again, once.
    Tree().Invalidate();
    Tree().Render(&Context());
    EXPECT_EQ(count(&inView), 1);
    EXPECT_EQ(count(&behind), 0);
    // Moving the camera far away and back leaves stale flags deeper in the
    // tree; filing the object again must still list it only once.
    SetWorldCamera(Context(), 900, 150, 900, 0.6f, 0);
    Tree().Invalidate();
    Tree().Render(&Context());
    SetWorldCamera(Context());
    Tree().Invalidate();
    Tree().Render(&Context());
    inView.SetPos(30, 0, 30);
    Tree().SpaceManager().Update(&inView);
    EXPECT_LE(count(&inView), 1);
    Tree().SpaceManager().Remove(&inView);
    Tree().SpaceManager().Remove(&behind);
    EXPECT_EQ(count(&inView), 0);
}

TEST_F(QuadTreeTest, InstancesAreDrawnModelByModelWithTheirOwnMatrices) {
    Model model;
    LoadTriangle(model);
    ASSERT_NE(model.VertexBuffer(), nullptr);
    RenderableModel a, b;
    a.model = b.model = &model;
    a.SetPos(10, 0, 10);
    b.SetPos(-20, 0, 30);
    *a.world = Matrix4::Translation(10, 0, 10);
    *b.world = Matrix4::Translation(-20, 0, 30);
    Tree().SpaceManager().Add(&a);
    Tree().SpaceManager().Add(&b);
    HeadlessRecord* record = HeadlessRecordOf(Context().device);
    record->ClearLog();
    SetDeviceView(Context().device, WholeMapView(), WholeMapProjection());
    Tree().Render(&Context());
    SetDeviceView(Context().device, Matrix4::Identity(), Matrix4::Identity());
    std::vector<const HeadlessDraw*> instances;
    for (const HeadlessDraw& d : record->draws)
        if (d.stream == model.VertexBuffer()) instances.push_back(&d);
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(instances[0]->state.world, *a.world);
    EXPECT_EQ(instances[1]->state.world, *b.world);
    EXPECT_EQ(instances[0]->primitiveCount, 1u);
    EXPECT_EQ(instances[0]->state.RenderState(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
    EXPECT_EQ(instances[0]->state.StageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    Tree().SpaceManager().Remove(&a);
    Tree().SpaceManager().Remove(&b);
}

// Instances are sent to the device unless the model's vertices lie wholly
// beyond one side of the view under the instance's matrix and the device's
// view; one that straddles a side is drawn.
TEST_F(QuadTreeTest, InstancesWhollyBeyondOneSideOfTheViewAreLeftOut) {
    Model model;
    LoadTriangle(model);
    ASSERT_NE(model.VertexBuffer(), nullptr);
    struct Case {
        const char* name;
        Vector3 at;
        bool drawn;
    } cases[] = {
        {"in the middle", {10, 0, 10}, true},
        // WholeMapProjection's sides are 4096 away; the triangle is 1 wide.
        {"straddling the right side", {4095.5f, 0, 10}, true},
        {"beyond the right side", {4100, 0, 10}, false},
        {"beyond the top", {10, 4100, 10}, false},
        {"behind the camera", {10, 0, -3010}, false},
    };
    std::vector<std::unique_ptr<RenderableModel>> instances;
    for (const Case& c : cases) {
        instances.push_back(std::make_unique<RenderableModel>());
        RenderableModel& instance = *instances.back();
        instance.model = &model;
        instance.SetPos(10, 0, 10);  // filed where the tree sees it
        *instance.world = Matrix4::Translation(c.at.x, c.at.y, c.at.z);
        Tree().SpaceManager().Add(&instance);
    }
    HeadlessRecord* record = HeadlessRecordOf(Context().device);
    record->ClearLog();
    SetDeviceView(Context().device, WholeMapView(), WholeMapProjection());
    Tree().Render(&Context());
    SetDeviceView(Context().device, Matrix4::Identity(), Matrix4::Identity());
    for (size_t i = 0; i < instances.size(); ++i) {
        int draws = 0;
        for (const HeadlessDraw& d : record->draws)
            draws += d.stream == model.VertexBuffer() && d.state.world == *instances[i]->world;
        EXPECT_EQ(draws, cases[i].drawn ? 1 : 0) << cases[i].name;
    }
    for (auto& instance : instances) Tree().SpaceManager().Remove(instance.get());
}

// The drawn nodes on screen: visible and not subdivided, reached through
// visible, subdivided ancestors. (Below a node outside the view the scene
// step may still draw nodes of an older scene; they lie outside the view.)
void CollectDrawn(QTNode* node, int patchLevel, std::vector<QTNode*>& out) {
    if (node->level >= patchLevel) {
        if (!node->Has(Visible)) return;
        if (!node->Has(Subdivided)) {
            out.push_back(node);
            return;
        }
    }
    for (QTNode* child : node->children)
        if (child) CollectDrawn(child, patchLevel, out);
}

// True when two drawn nodes sharing an edge differ by more than one level.
bool HasCrack(const std::vector<QTNode*>& drawn) {
    for (QTNode* a : drawn)
        for (QTNode* b : drawn) {
            if (a == b || std::abs(a->level - b->level) <= 1) continue;
            bool touchX = a->bounds.maxX == b->bounds.minX || b->bounds.maxX == a->bounds.minX;
            bool overlapZ = a->bounds.minZ < b->bounds.maxZ && b->bounds.minZ < a->bounds.maxZ;
            bool touchZ = a->bounds.maxZ == b->bounds.minZ || b->bounds.maxZ == a->bounds.minZ;
            bool overlapX = a->bounds.minX < b->bounds.maxX && b->bounds.minX < a->bounds.maxX;
            if ((touchX && overlapZ) || (touchZ && overlapX)) return true;
        }
    return false;
}

TEST_F(QuadTreeTest, DetailFollowsTheCameraWithoutCracks) {
    std::vector<QTNode*> drawn;
    CollectDrawn(Tree().Root(), 3, drawn);
    ASSERT_FALSE(drawn.empty());
    int finest = 0, coarsest = 99;
    for (QTNode* n : drawn)
        finest = std::max(finest, n->level), coarsest = std::min(coarsest, n->level);
    EXPECT_GT(finest, coarsest);
    EXPECT_FALSE(HasCrack(drawn));
    // Every patch is in the render list; one behind the camera draws nothing.
    EXPECT_EQ(Tree().RenderList().Count(), 64);
    int behindCount = 0;
    for (QTNodeTerraTex* p : Patches()) {
        EXPECT_EQ(p->mesh.indices.Count() % 3, 0);
        bool behind = true;
        for (int k = 0; k < 8; ++k) {
            Vector3 corner((k & 1) ? p->cullBox.maxX : p->cullBox.minX,
                           (k & 2) ? p->cullBox.maxY : p->cullBox.minY,
                           (k & 4) ? p->cullBox.maxZ : p->cullBox.minZ);
            behind = behind && TransformCoord(corner, Context().view).z < -18.0f;
        }
        if (behind) {
            ++behindCount;
            EXPECT_EQ(p->mesh.indices.Count(), 0) << p->bounds.minX;
            EXPECT_FALSE(p->water.draw);
        }
        for (int i = 0; i < p->mesh.indices.Count(); ++i) ASSERT_LT(p->mesh.indices[i], 33 * 33);
    }
}

TEST_F(QuadTreeTest, WaterIsDrawnOnlyForVisiblePatchesReachingBelowTheLevel) {
    for (QTNodeTerraTex* p : Patches())
        EXPECT_EQ(p->water.draw, p->Has(Visible) && p->bounds.minY < -19.0f);
    int withWater = 0;
    for (QTNodeTerraTex* p : Patches()) withWater += p->water.draw;
    EXPECT_GT(withWater, 0);  // the pond near the middle
}

TEST_F(QuadTreeTest, FrameDrawsPatchesThenInstancesThenWater) {
    Model model;
    model.textureName = "none.bmp";
    HeadlessRecord* record = HeadlessRecordOf(Context().device);
    ASSERT_NE(record, nullptr);
    SetDeviceView(Context().device, WholeMapView(), WholeMapProjection());
    record->ClearLog();
    Tree().Render(&Context());  // not invalidated: the last scene is drawn again
    SetDeviceView(Context().device, Matrix4::Identity(), Matrix4::Identity());
    int patchDraws = 0, waterDraws = 0;
    for (const HeadlessDraw& d : record->draws) {
        if (d.stride == 40) {
            ++patchDraws;
            EXPECT_EQ(d.state.StageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_ADDSIGNED));
            EXPECT_EQ(d.state.StageState(0, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
            EXPECT_EQ(waterDraws, 0);
        } else if (d.stride == 32) {
            ++waterDraws;
            EXPECT_EQ(d.primitiveCount, 2u);
            EXPECT_EQ(d.state.RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
        }
    }
    int withIndices = 0, withWater = 0;
    for (QTNodeTerraTex* p : Patches()) {
        withIndices += p->mesh.indices.Count() > 0;
        withWater += p->water.draw;
    }
    EXPECT_EQ(patchDraws, withIndices);
    EXPECT_EQ(waterDraws, withWater);
}

// Patches are sent to the device unless all their vertices lie beyond one
// side of the view through the device's own transforms; one side's worth of
// patches is no reason to leave out a patch that straddles the view.
TEST_F(QuadTreeTest, PatchesWhollyBeyondOneSideOfTheViewAreLeftOut) {
    HeadlessRecord* record = HeadlessRecordOf(Context().device);
    ASSERT_NE(record, nullptr);
    IDirect3DDevice8* device = Context().device;
    const RenderContext scene = Context();
    enum Drawn { kAll, kSome, kNone };
    struct Case {
        const char* name;
        Matrix4 view, projection;
        Drawn drawn;
    } cases[] = {
        {"the scene's camera", scene.view, scene.projection, kSome},
        {"everything in view", WholeMapView(), WholeMapProjection(), kAll},
        // The camera moved far to the right: the map is beyond the left side.
        {"beyond the left side", Matrix4::Translation(-20000, 0, 0) * scene.view, scene.projection,
         kNone},
        // The camera moved far ahead: the map is behind it.
        {"behind", Matrix4::Translation(0, 0, -20000) * scene.view, scene.projection, kNone},
    };
    int withIndices = 0;
    for (QTNodeTerraTex* p : Patches()) withIndices += p->mesh.indices.Count() > 0;
    ASSERT_GT(withIndices, 8);
    for (const Case& c : cases) {
        SetDeviceView(device, c.view, c.projection);
        record->ClearLog();
        Tree().Render(&Context());  // the scene of the test's camera, drawn again
        int patchDraws = 0;
        for (const HeadlessDraw& d : record->draws) patchDraws += d.stride == 40;
        if (c.drawn == kAll) {
            EXPECT_EQ(patchDraws, withIndices) << c.name;
        } else if (c.drawn == kNone) {
            EXPECT_EQ(patchDraws, 0) << c.name;
        } else {
            EXPECT_GT(patchDraws, 0) << c.name;
            EXPECT_LT(patchDraws, withIndices) << c.name;
        }
    }
    SetDeviceView(device, Matrix4::Identity(), Matrix4::Identity());
}

TEST_F(QuadTreeTest, ScreenToGroundRoundTrips) {
    const Matrix4& vp = Context().viewProjection;
    int tried = 0;
    for (float x = -300; x <= 300; x += 50)
        for (float z = -300; z <= 300; z += 50) {
            Vector3 ground(x, terrain_->GetHeight(x, z), z);
            Vector3 screen = TransformCoord(ground, vp);
            if (std::fabs(screen.x) > 0.95f || std::fabs(screen.y) > 0.95f) continue;
            ++tried;
            QuadTree::GroundPoint p = Tree().ScreenToGround(screen.x, screen.y);
            // The inversion is linear around a node's centre height, so
            // hills shift the answer along the view a little.
            EXPECT_NEAR(p.x, x, 30.0f) << x << ", " << z;
            EXPECT_NEAR(p.z, z, 30.0f) << x << ", " << z;
        }
    EXPECT_GT(tried, 20);
    // Above the horizon: not over the terrain.
    SetWorldCamera(Context(), 0, 60, -400, 0.0f, 0);
    EXPECT_EQ(Tree().ScreenToGround(0, 0.95f).level, -1);
    QuadTree::GroundPoint nan = Tree().ScreenToGround(NAN, NAN);
    EXPECT_TRUE(std::isfinite(nan.x) && std::isfinite(nan.z));
}

class QuadTreeStampTest : public QuadTreeTest {};

IDirect3DTexture8* MakeSource(IDirect3DDevice8* device, int w, int h, uint32_t texel) {
    IDirect3DTexture8* t = nullptr;
    device->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
    D3DLOCKED_RECT rect;
    t->LockRect(0, &rect, nullptr, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<uint32_t*>(rect.pBits)[size_t(y) * (rect.Pitch / 4) + x] = texel;
    t->UnlockRect(0);
    return t;
}

TEST_F(QuadTreeStampTest, AlphaDecidesHowMuchOfTheStampShows) {
    IDirect3DTexture8* patch = Tree().PatchTextureAt(10, 0, 10);
    int tx = Tree().TexelX(12), tz = Tree().TexelZ(12);
    uint32_t before = TexelAt(patch, tx, tz);
    IDirect3DTexture8* clear = MakeSource(Context().device, 256, 256, 0x00FF0000u);
    Tree().AddTexture(10, 10, 0, 0, 8, 8, clear, false);
    EXPECT_EQ(TexelAt(patch, tx, tz), before);
    IDirect3DTexture8* solid = MakeSource(Context().device, 256, 256, 0xFFFF0000u);
    Tree().AddTexture(10, 10, 0, 0, 8, 8, solid, true);
    EXPECT_EQ(TexelAt(patch, tx, tz), 0xFFFF0000u);
    clear->Release();
    solid->Release();
}

TEST_F(QuadTreeStampTest, HalfTexelOffsetStillReadsTheFirstColumnAndRow) {
    // An odd extent centres with an offset of -0.5: the first step reads
    // source texel trunc(-0.5) = 0, so the stamp's first column and row show.
    IDirect3DTexture8* solid = MakeSource(Context().device, 5, 5, 0xFFFF00FFu);
    IDirect3DTexture8* patch = Tree().PatchTextureAt(10, 0, 10);
    Tree().AddTexture(10, 10, -0.5f, -0.5f, 5, 5, solid, false);
    EXPECT_EQ(TexelAt(patch, Tree().TexelX(10), Tree().TexelZ(10)), 0xFFFF00FFu);
    EXPECT_EQ(TexelAt(patch, Tree().TexelX(13), Tree().TexelZ(13)), 0xFFFF00FFu);
    solid->Release();
}

TEST_F(QuadTreeStampTest, StampsAreClippedToSourceAndPatches) {
    // A source smaller than the extent, with a negative offset, at the
    // map's corner: only texels inside both textures are touched.
    IDirect3DTexture8* small = MakeSource(Context().device, 16, 16, 0xFF00FF00u);
    IDirect3DTexture8* corner = Tree().PatchTextureAt(-1024, 0, -1024);
    uint32_t far = TexelAt(corner, 200, 10);
    Tree().AddTexture(-1030, -1030, -4, -4, 100000, 100000, small, true);
    EXPECT_EQ(TexelAt(corner, 200, 10), far);
    EXPECT_EQ(TexelAt(corner, 5, 250), 0xFF00FF00u);
    // A stamp across a patch border paints both sides.
    IDirect3DTexture8* big = MakeSource(Context().device, 256, 256, 0xFF0000FFu);
    Tree().AddTexture(250, 100, 0, 0, 12, 4, big, false);
    EXPECT_EQ(TexelAt(Tree().PatchTextureAt(252, 0, 101), Tree().TexelX(252), Tree().TexelZ(101)),
              0xFF0000FFu);
    EXPECT_EQ(TexelAt(Tree().PatchTextureAt(258, 0, 101), Tree().TexelX(258), Tree().TexelZ(101)),
              0xFF0000FFu);
    // Beyond the terrain every position clamps to the far corner, so only
    // that corner's texel takes the stamp.
    IDirect3DTexture8* farCorner = Tree().PatchTextureAt(1024, 0, 1024);
    ASSERT_EQ(Tree().TexelX(1024), 255);
    ASSERT_EQ(Tree().TexelZ(1024), 0);
    uint32_t neighbour = TexelAt(farCorner, 254, 0);
    Tree().AddTexture(5000, 5000, 0, 0, 8, 8, big, false);
    EXPECT_EQ(TexelAt(farCorner, 255, 0), 0xFF0000FFu);
    EXPECT_EQ(TexelAt(farCorner, 254, 0), neighbour);
    // A source that cannot be locked.
    D3DLOCKED_RECT held;
    ASSERT_EQ(big->LockRect(0, &held, nullptr, 0), D3D_OK);
    try {
        Tree().AddTexture(0, 0, 0, 0, 8, 8, big, false);
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "QuadTree::AddTexture can't lock texture (1)");
    }
    big->UnlockRect(0);
    small->Release();
    big->Release();
}

// Every level of a texture, row after row.
std::vector<uint32_t> Chain(IDirect3DTexture8* texture) {
    std::vector<uint32_t> texels;
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT rect;
        texture->LockRect(level, &rect, nullptr, 0);
        for (UINT y = 0; y < desc.Height; ++y) {
            const uint32_t* row =
                static_cast<const uint32_t*>(rect.pBits) + size_t(y) * (rect.Pitch / 4);
            texels.insert(texels.end(), row, row + desc.Width);
        }
        texture->UnlockRect(level);
    }
    return texels;
}

TEST_F(QuadTreeStampTest, RebuildingLeavesEveryChainAsBuiltFromItsLevelZero) {
    // Stamps that leave the mip levels behind, across a patch border and in
    // a corner, and darkened ground still waiting for its levels.
    IDirect3DTexture8* solid = MakeSource(Context().device, 256, 256, 0xFF40C020u);
    Tree().AddTexture(240, -300, 0, 0, 40, 30, solid, false);
    Tree().AddTexture(-1024, -1024, 0, 0, 20, 20, solid, false);
    Tree().DarkenGround(-600, 500, 30, 6);
    Tree().RebuildPatchMipMaps();
    for (QTNodeTerraTex* p : Patches()) {
        std::vector<uint32_t> rebuilt = Chain(p->patchTexture);
        CreateMipMaps(p->patchTexture, 0);
        ASSERT_EQ(rebuilt, Chain(p->patchTexture)) << p->bounds.minX << ", " << p->bounds.minZ;
    }
    solid->Release();
}

// A track mark darkens the texel that the texel mapping names, in the
// patch under the point, or the part of a square around it inside that
// patch (also around the mapping's -1 for a point without a texel): inside,
// on patch and terrain edges, off the terrain and at points that are no
// numbers.
TEST_F(QuadTreeStampTest, GroundIsDarkenedWhereTheTexelMappingPoints) {
    const float points[][2] = {{-600, 500},       {0, 0},         {256, -256},
                               {255.99f, 511.9f}, {-1024, -1024}, {1023.9f, 1023.9f},
                               {1024, 1024},      {-1030, 20},    {20, 1500},
                               {1e12f, 3},        {NAN, 40},      {40, -INFINITY}};
    const int kSide = QuadTree::kPatchTexels;
    auto level0 = [&](QTNodeTerraTex* patch) {
        std::vector<uint32_t> chain = Chain(patch->patchTexture);
        chain.resize(size_t(kSide) * kSide);
        return chain;
    };
    for (int radius : {0, 2}) {
        for (const auto& point : points) {
            const float x = point[0], z = point[1];
            Tree().UpdatePatchMipmaps();
            std::vector<std::vector<uint32_t>> before;
            for (QTNodeTerraTex* patch : Patches()) before.push_back(level0(patch));
            Tree().DarkenGround(x, z, 40, radius);
            Tree().UpdatePatchMipmaps();
            IDirect3DTexture8* under = Tree().PatchTextureAt(x, 0, z);
            const int tx = Tree().TexelX(x), tz = Tree().TexelZ(z);
            const bool onTexel = tx >= 0 && tx < kSide && tz >= 0 && tz < kSide;
            int changed = 0;
            for (size_t k = 0; k < Patches().size(); ++k) {
                QTNodeTerraTex* patch = Patches()[k];
                std::vector<uint32_t> after = level0(patch);
                for (int r = 0; r < kSide; ++r)
                    for (int c = 0; c < kSide; ++c) {
                        size_t i = size_t(r) * kSide + size_t(c);
                        if (after[i] == before[k][i]) continue;
                        ++changed;
                        EXPECT_TRUE(patch->patchTexture == under && std::abs(c - tx) <= radius &&
                                    std::abs(r - tz) <= radius)
                            << x << ", " << z << " radius " << radius << " at " << c << ", " << r;
                    }
            }
            if (onTexel) {
                EXPECT_GT(changed, 0) << x << ", " << z << " radius " << radius;
            }
        }
    }
}

TEST(QuadTreeFlatTest, FlatGroundDrawsEachPatchAsTwoTriangles) {
    SceneDataFolder folder;
    SceneDevice device;
    // Every height equal: one region covering the map, no noise reaches it
    // only if roughness is 0, so fill the grid through a flat terrain stub.
    class FlatTerrain : public Terrain {
      public:
        float GetHeight(float, float) const override { return 5.0f; }
        IDirect3DTexture8* GetTexture(const RenderContext&, float, float, float,
                                      float) const override {
            return nullptr;
        }
    } flat;
    flat.Create(256, 256, 64, 64, 2048, nullptr, 0, nullptr, 0, 1);
    SetWorldCamera(device.Context());
    QuadTree tree;
    tree.Create(QuadTreeDesc{3, 7, 2048, &flat, &device.Context()});
    tree.Render(&device.Context());
    // On flat ground the inversion is exact up to rounding.
    for (auto [x, z] : {std::pair{0.0f, 0.0f}, {150.0f, 100.0f}, {-200.0f, 300.0f}}) {
        Vector3 screen = TransformCoord(Vector3(x, 5, z), device.Context().viewProjection);
        QuadTree::GroundPoint p = tree.ScreenToGround(screen.x, screen.y);
        // The search settles on a node about a patch wide, and the inversion
        // is linear around its centre: far from the camera that costs a few units.
        EXPECT_NEAR(p.x, x, 10.0f);
        EXPECT_NEAR(p.z, z, 10.0f);
    }
    for (int i = 0; i < tree.RenderList().Count(); ++i) {
        auto* p =
            static_cast<QTNodeTerraTex*>(static_cast<RenderableIndexTex2*>(tree.RenderList()[i]));
        EXPECT_EQ(p->errorFactor, 0);
        EXPECT_FALSE(p->Has(Subdivided));
        if (p->Has(Visible)) {
            ASSERT_EQ(p->mesh.indices.Count(), 6);
            EXPECT_EQ(p->mesh.indices[0], p->grid[6]);
            EXPECT_EQ(p->mesh.indices[1], p->grid[0]);
            EXPECT_EQ(p->mesh.indices[2], p->grid[8]);
        }
    }
}

TEST(QuadTreeCameraTest, RandomCameraPathsNeverCrackTheTerrain) {
    // Without a device: no textures are painted, the scene logic is the same.
    Terrain terrain;
    CreateMissionLikeTerrain(terrain);
    RenderContext context;
    QuadTree tree;
    tree.Create(QuadTreeDesc{3, 7, 2048, &terrain, &context});
    RandomGenerator random(5);
    for (int i = 0; i < 200; ++i) {
        float x = float(random.Next() % 1800) - 900, z = float(random.Next() % 1800) - 900;
        float y = float(40 + random.Next() % 300);
        float pitch = float(random.Next() % 150) / 100, yaw = float(random.Next() % 628) / 100;
        SetWorldCamera(context, x, y, z, pitch, yaw);
        tree.Create(&context);
        std::vector<QTNode*> drawn;
        CollectDrawn(tree.Root(), 3, drawn);
        ASSERT_FALSE(HasCrack(drawn)) << "camera " << i;
    }
}

TEST(QuadTreeFilingTest, WithdrawingFindsEveryEntryAndOnlyTheTreesOwn) {
    Terrain terrain;
    terrain.Create(256, 256, 64, 64, 2048, nullptr, 0, nullptr, 0, 1);
    RenderContext context;
    QuadTree tree, other;
    tree.Create(QuadTreeDesc{3, 7, 2048, &terrain, &context});
    other.Create(QuadTreeDesc{3, 7, 2048, &terrain, &context});
    constexpr int kPath = 5;  // levels 3 to 7

    // Filed twice without being withdrawn: both paths are emptied.
    Marker twice;
    twice.SetPos(100, 0, 100);
    tree.SpaceManager().Add(&twice);
    twice.SetPos(-300, 0, -300);
    tree.SpaceManager().Add(&twice);
    EXPECT_EQ(EntriesOf(tree.Root(), &twice), 2 * kPath);
    tree.SpaceManager().Remove(&twice);
    EXPECT_EQ(EntriesOf(tree.Root(), &twice), 0);
    EXPECT_EQ(twice.handle, nullptr);

    // A handle naming another tree's leaf is not this tree's filing: moving
    // files the object here, withdrawing leaves the other tree alone.
    Marker shared;
    shared.SetPos(40, 0, 40);
    other.SpaceManager().Add(&shared);
    void* otherLeaf = shared.handle;
    tree.SpaceManager().Update(&shared);
    EXPECT_NE(shared.handle, otherLeaf);
    EXPECT_EQ(EntriesOf(tree.Root(), &shared), kPath);
    tree.SpaceManager().Remove(&shared);
    EXPECT_EQ(EntriesOf(tree.Root(), &shared), 0);
    EXPECT_EQ(EntriesOf(other.Root(), &shared), kPath);

    // Rebuilt under a filed object: its handle names a freed leaf, which
    // must never be read.
    Marker stale;
    stale.SetPos(-500, 0, 700);
    tree.SpaceManager().Add(&stale);
    tree.Create(QuadTreeDesc{3, 7, 2048, &terrain, &context});
    tree.SpaceManager().Update(&stale);
    const QTNode* leaf = tree.LeafOf(&stale);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->level, 7);
    EXPECT_TRUE(leaf->Contains(-500, 700));
    tree.SpaceManager().Remove(&stale);
    EXPECT_EQ(EntriesOf(tree.Root(), &stale), 0);
    tree.SpaceManager().Add(&stale);
    tree.Create(QuadTreeDesc{3, 7, 2048, &terrain, &context});
    tree.SpaceManager().Remove(&stale);
    EXPECT_EQ(stale.handle, nullptr);

    // A removal asked for ahead across a rebuild reads nothing of the old
    // tree: filed again, the object takes the same record, whose old path
    // is gone.
    QuadTree fresh;
    fresh.Create(QuadTreeDesc{3, 7, 2048, &terrain, &context});
    Marker ahead;
    ahead.SetPos(-500, 0, 700);
    fresh.SpaceManager().Add(&ahead);
    const void* record = ahead.handle;
    constexpr int kStages = SpaceManagerInterface::kRemoveStages;
    for (int stage = kStages - 1; stage >= 0; --stage)
        fresh.SpaceManager().PrefetchRemove(&ahead, stage);
    fresh.Create(QuadTreeDesc{3, 7, 2048, &terrain, &context});
    fresh.SpaceManager().Update(&ahead);
    EXPECT_EQ(ahead.handle, record);
    // The stages that read what the first ones found.
    for (int stage = 1; stage >= 0; --stage) fresh.SpaceManager().PrefetchRemove(&ahead, stage);
    fresh.SpaceManager().Remove(&ahead);
    EXPECT_EQ(EntriesOf(fresh.Root(), &ahead), 0);
}

// The lists a tree of plain arrays would hold: each object appended to
// every node from the patch level to the first child (in order) whose
// closed range holds it; a withdrawn entry's place taken by the list's
// last one.
class ReferenceFiling {
  public:
    explicit ReferenceFiling(const QuadTree& tree) : tree_(tree) {}
    void Add(ManagedObject* object) {
        const float* pos = object->GetPos();
        const QTNode* node = tree_.Root();
        if (!node->Contains(pos[0], pos[2])) return;
        while (node->HasChildren()) {
            for (const QTNode* child : node->children)
                if (child->Contains(pos[0], pos[2])) {
                    node = child;
                    break;
                }
            if (node->level >= tree_.PatchLevel()) lists_[node].push_back(object);
        }
        paths_[object] = node;
    }
    void Remove(ManagedObject* object) {
        auto path = paths_.find(object);
        if (path == paths_.end()) return;
        for (const QTNode* node = path->second; node->level >= tree_.PatchLevel();
             node = node->parent) {
            std::vector<ManagedObject*>& list = lists_[node];
            size_t i = 0;
            while (list[i] != object) ++i;
            list[i] = list.back();
            list.pop_back();
        }
        paths_.erase(path);
    }
    const QTNode* LeafOf(ManagedObject* object) const {
        auto path = paths_.find(object);
        return path == paths_.end() ? nullptr : path->second;
    }
    // Every node's list as the tree holds it, compared entry by entry. An
    // empty list holds no block: over a long battle nearly every node
    // has listed something once.
    void ExpectSameLists(const QTNode* node) {
        if (node->level >= tree_.PatchLevel()) {
            const auto& objects = static_cast<const QTNodeTerra*>(node)->objects;
            const std::vector<ManagedObject*>& expected = lists_[node];
            ASSERT_EQ(size_t(objects.Count()), expected.size()) << "level " << node->level;
            if (expected.empty()) {
                ASSERT_EQ(objects.Capacity(), 0) << "level " << node->level;
            }
            for (int32_t i = 0; i < objects.Count(); ++i)
                ASSERT_EQ(objects.Data()[i].object, expected[size_t(i)]) << "entry " << i;
        }
        for (const QTNode* child : node->children)
            if (child) ExpectSameLists(child);
    }

  private:
    const QuadTree& tree_;
    std::map<const QTNode*, std::vector<ManagedObject*>> lists_;
    std::map<ManagedObject*, const QTNode*> paths_;
};

// Many objects moving, leaving the terrain, withdrawn and filed again: the
// lists hold what plain arrays would, in the same order, and every filed
// object knows its leaf. Also in a tree whose midlines are not round
// numbers, with points on a leaf's edge and a float beside it. Removals
// asked for ahead all along, at any stage and for objects filed or not,
// change nothing.
TEST(QuadTreeFilingTest, ListsMatchPlainArraysThroughManyMoves) {
    for (float size : {2048.0f, 1000.3f}) {
        SCOPED_TRACE(size);
        Terrain terrain;
        terrain.Create(256, 256, 64, 64, 2048, nullptr, 0, nullptr, 0, 1);
        RenderContext context;
        QuadTree tree;
        tree.Create(QuadTreeDesc{3, 7, size, &terrain, &context});
        ReferenceFiling reference(tree);
        std::vector<Marker> markers(300);
        RandomGenerator random(11);
        // The low edge in x (or z) of a leaf picked at random, or the float
        // next to it on either side.
        auto leafEdge = [&](bool x) {
            const QTNode* node = tree.Root();
            while (node->HasChildren()) node = node->children[random.Next() % 4];
            float edge = x ? node->bounds.minX : node->bounds.minZ;
            switch (random.Next() % 3) {
                case 0:
                    return std::nextafter(edge, -1e9f);
                case 1:
                    return std::nextafter(edge, 1e9f);
                default:
                    return edge;
            }
        };
        auto coordinate = [&] {
            // Often on a midline of some level, now and then off the terrain.
            uint32_t r = random.Next() % 10;
            if (r == 0) return float(int(random.Next() % 16) - 8) * size / 16;
            if (r == 1) return size / 2 + 6;
            if (r == 2) return leafEdge(random.Next() % 2 == 0);
            return float(int(random.Next() % 20480) - 10240) / 10 * size / 2048;
        };
        for (Marker& m : markers) {
            m.SetPos(coordinate(), 0, coordinate());
            tree.SpaceManager().Add(&m);
            reference.Add(&m);
        }
        RandomGenerator asking(12);
        for (int step = 0; step < 6000; ++step) {
            for (int k = 0; k < 3; ++k)
                tree.SpaceManager().PrefetchRemove(
                    &markers[asking.Next() % markers.size()],
                    int(asking.Next() % SpaceManagerInterface::kRemoveStages));
            Marker& m = markers[random.Next() % markers.size()];
            switch (random.Next() % 8) {
                case 0:
                    tree.SpaceManager().Remove(&m);
                    reference.Remove(&m);
                    break;
                case 1:
                    tree.SpaceManager().Remove(&m);
                    reference.Remove(&m);
                    tree.SpaceManager().Add(&m);
                    reference.Add(&m);
                    break;
                case 2:
                    m.SetPos(coordinate(), 0, coordinate());
                    [[fallthrough]];
                default: {
                    m.SetPos(m.pos[0] + float(int(random.Next() % 41) - 20) / 4, 0,
                             m.pos[2] + float(int(random.Next() % 41) - 20) / 4);
                    const QTNode* leaf = reference.LeafOf(&m);
                    if (!leaf || !leaf->Contains(m.pos[0], m.pos[2])) {
                        reference.Remove(&m);
                        reference.Add(&m);
                    }
                    tree.SpaceManager().Update(&m);
                }
            }
            ASSERT_EQ(tree.LeafOf(&m), reference.LeafOf(&m)) << "step " << step;
            if (step % 1000 == 999) {
                ASSERT_NO_FATAL_FAILURE(reference.ExpectSameLists(tree.Root()));
            }
        }
        for (Marker& m : markers) tree.SpaceManager().Remove(&m);
        for (Marker& m : markers) reference.Remove(&m);
        reference.ExpectSameLists(tree.Root());
    }
}

TEST(QuadTreeCreateTest, UnsupportedShapesAreRefused) {
    Terrain terrain;
    terrain.Create(256, 256, 64, 64, 2048, nullptr, 0, nullptr, 0, 1);
    QuadTree tree;
    EXPECT_THROW(tree.Create(QuadTreeDesc{0, 7, 2048, &terrain, nullptr}), IEX::TextException);
    EXPECT_THROW(tree.Create(QuadTreeDesc{3, 11, 2048, &terrain, nullptr}), IEX::TextException);
    EXPECT_THROW(tree.Create(QuadTreeDesc{3, 7, 2048, nullptr, nullptr}), IEX::TextException);
}

}  // namespace
}  // namespace I3D
