/*
 * Exercises the reader of ".kxm" models, an INI-style text with vertex, triangle and texture
 * sections. Most tests write such a text into a data folder, load it without a device and compare
 * the geometry or the exact error text. ErrorOf turns a thrown IEX::TextException into its text,
 * so an empty string stands for a load that succeeded.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/core/ini_loader.h"
#include "engine/resources/model.h"
#include "engine/resources/support/data_folder.h"

namespace I3D {
namespace {

std::string ErrorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const IEX::TextException& e) {
        return e.Text();
    }
    return "";
}

class ResourcesModelKxm : public ::testing::Test {
  protected:
    std::string Load(const std::string& text) {
        folder.Write("Models\\m.kxm", text);
        return ErrorOf([&] { model.LoadModel(RenderContext(), "Models\\m.kxm"); });
    }
    Vector3 Normal(int i) const {
        const ModelVertex& v = model.Vertices().Data()[i];
        return {v.nx, v.ny, v.nz};
    }

    KorvexTest::DataFolder folder;
    Model model;
};

TEST_F(ResourcesModelKxm, VerticesTrianglesAndTexture) {
    ASSERT_EQ(Load("[Vertices]\n"
                   "2 = 0, 1, 0, 0, 1\n"  // key order in the file does not matter
                   "0 = 1.5, 0, -2, 0.25, 1\n"
                   "1 =\t 1, 0,\t0 ,1,0\n"
                   "3 = 0, 0, 1, 0, 0\n"
                   "[Triangles]\n"
                   "0 = 0, 1, 2\n"
                   "1 = 1, 3, 2\n"
                   "[Texture]\n"
                   "Name = hull.bmp\n"),
              "");
    ASSERT_EQ(model.Vertices().Count(), 4);
    const ModelVertex& v0 = model.Vertices().Data()[0];
    EXPECT_FLOAT_EQ(v0.x, 1.5f);
    EXPECT_FLOAT_EQ(v0.z, -2.0f);
    EXPECT_FLOAT_EQ(v0.u, 0.25f);
    EXPECT_FLOAT_EQ(v0.v, 1.0f);
    EXPECT_FLOAT_EQ(model.Vertices().Data()[1].u, 1.0f);
    // The winding stays as written.
    const uint16_t expected[] = {0, 1, 2, 1, 3, 2};
    ASSERT_EQ(model.Indices().Count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(model.Indices().Data()[i], expected[i]);
    EXPECT_STREQ(model.textureName.c_str(), "hull.bmp");
    // Triangle 0: (P0 - P1) x (P2 - P1) with P0 (1.5, 0, -2), P1 (1, 0, 0), P2 (0, 1, 0).
    Vector3 n0 = Normalize(Cross(Vector3(0.5f, 0, -2), Vector3(-1, 1, 0)));
    EXPECT_EQ(Normal(0), n0);
    // Vertices 1 and 2 are shared: they carry the normal of triangle 1.
    Vector3 n1 = Normalize(Cross(Vector3(1, 0, -1), Vector3(0, 1, -1)));
    // Triangle 1 is 1, 3, 2, so its edges are P1 - P3 = (1, 0, -1) and P2 - P3 = (0, 1, -1). The
    // later triangle replaces the normal of a shared vertex; the two are not averaged.
    EXPECT_EQ(Normal(1), n1);
    EXPECT_EQ(Normal(2), n1);
    EXPECT_EQ(Normal(3), n1);
}

TEST_F(ResourcesModelKxm, CollinearTrianglesGetAZeroNormalAndShortValuesReadZero) {
    // The points lie on the line x = y = z, so the cross product has length zero and the normal
    // must come out as zero, not as the NaN of a division by that length. Vertex 2 gives four
    // numbers, so its u is read and its v falls back to 0.
    ASSERT_EQ(Load("[Vertices]\n0=0,0,0\n1=1,1,1\n2=2,2,2,0.5\n[Triangles]\n0=0,1,2\n"), "");
    EXPECT_EQ(Normal(0), Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(model.Vertices().Data()[2].u, 0.5f);
    EXPECT_EQ(model.Vertices().Data()[2].v, 0.0f);
    EXPECT_TRUE(model.textureName.empty());
    EXPECT_EQ(model.TexturePath(), std::nullopt);
}

TEST_F(ResourcesModelKxm, MalformedFilesAreRefused) {
    const char* refused = "Model::LoadModel#0: Models\\bad.kxm";
    const std::string three = "[Vertices]\n0=0,0,0,0,0\n1=1,0,0,0,0\n2=0,1,0,0,0\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Keys have to run from 0 without a gap, so two vertices under 0 and 5 are refused. With three
    // vertices an index must lie in 0 to 2; the twenty-digit one exceeds even 64 bits and must not
    // wrap into that range.
    const Case cases[] = {
        {"missing vertex key", "[Vertices]\n0=0,0,0,0,0\n5=1,0,0,0,0\n"},
        {"missing triangle key", three + "[Triangles]\n1=0,1,2\n"},
        {"index past the vertices", three + "[Triangles]\n0=0,1,3\n"},
        {"negative index", three + "[Triangles]\n0=0,-1,2\n"},
        {"huge index", three + "[Triangles]\n0=0,1,99999999999999999999\n"},
        {"missing index reads 0 but no vertices", "[Triangles]\n0=0,0,0\n"},
    };
    for (const Case& c : cases) {
        // A fresh model for each case keeps whatever a refused load left behind out of the next
        // one.
        Model m;
        folder.Write("Models\\bad.kxm", c.text);
        EXPECT_EQ(ErrorOf([&] { m.LoadModel(RenderContext(), "Models\\bad.kxm"); }), refused)
            << c.what;
    }
    EXPECT_EQ(ErrorOf([&] { model.LoadModel(RenderContext(), "Models\\none.kxm"); }),
              "IniLoader::IniLoader: couldn't open file Models\\none.kxm");
}

TEST_F(ResourcesModelKxm, MoreThanSixteenBitsOfVerticesAreRefused) {
    // 65,535 vertices already in the model: two more pass the limit.
    std::string x = "xof 0303txt 0032\nMesh {\n3; 0;0;0;, 1;0;0;, 0;1;0;;\n21845;\n";
    // The ".x" reader makes three vertices per face: 21,845 * 3 = 65,535.
    for (int f = 0; f < 21845; ++f) x += "3;0,1,2;,\n";
    model.ReadXText(x + ";\n}\n", "Models\\big.x");
    ASSERT_EQ(model.Vertices().Count(), 65535);
    IniLoader one = IniLoader::FromText("[Vertices]\n0=0,0,0,0,0\n");
    model.ReadKxm(one);
    // ReadKxm adds to the geometry already there. The 65,536th vertex has index 65535, the last
    // one that 16 bits hold, so the next read must fail.
    EXPECT_EQ(model.Vertices().Count(), 65536);
    IniLoader two = IniLoader::FromText("[Vertices]\n0=0,0,0,0,0\n");
    // ReadKxm is handed parsed text and no path, so the error names no file.
    EXPECT_EQ(ErrorOf([&] { model.ReadKxm(two); }), "Model::LoadModel#0");
}

}  // namespace
}  // namespace I3D

namespace I3D {
namespace {

// A file cut in its vertices (a broken download) is refused naming the file,
// instead of loading as points that never show; a file that announces no
// vertices at all still loads empty.
TEST_F(ResourcesModelKxm, AFileCutInItsVerticesIsRefusedNamingIt) {
    const std::string whole =
        "[Vertices]\n0=0,0,0,0,0\n1=1,0,0,0,0\n2=0,1,0,0,0\n[Triangles]\n0=0,1,2\n";
    // The + 4 keeps "2=0," and drops the rest, so the text ends inside the third vertex and has no
    // triangle section.
    EXPECT_EQ(Load(whole.substr(0, whole.find("2=0,1") + 4)),
              "Model::LoadModel#0: Models\\m.kxm is cut short: vertices without triangles");
    // A section header with no triangles under it counts the same as a missing section.
    EXPECT_EQ(Load("[Vertices]\n0=0,0,0,0,0\n[Triangles]\n"),
              "Model::LoadModel#0: Models\\m.kxm is cut short: vertices without triangles");
    // Dropping the last two characters leaves "0=0,1,"; the absent third index reads as 0, which
    // is a valid vertex.
    EXPECT_EQ(Load(whole.substr(0, whole.size() - 2)), "");  // cut in the last triangle: loads
    EXPECT_EQ(Load(""), "");
}

// A model of more vertices than 16-bit indices reach names its file.
TEST_F(ResourcesModelKxm, TooManyVerticesNameTheFile) {
    std::string text = "[Vertices]\n";
    for (int i = 0; i < 70000; ++i) text += std::to_string(i) + "=0,0,0,0,0\n";
    EXPECT_EQ(Load(text + "[Triangles]\n0=0,1,2\n"), "Model::LoadModel#0: Models\\m.kxm");
}

}  // namespace
}  // namespace I3D
