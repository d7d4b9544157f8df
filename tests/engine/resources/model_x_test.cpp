/*
 * Exercises the reader of text ".x" models and the way from parsed geometry to buffers and draw
 * calls. Most tests write a small mesh into a data folder, load it without a device and compare
 * vertices, texture name or error text; the last ones use headless devices, whose record shows
 * what was drawn. The reader gives each triangle three vertices of its own, so the square comes
 * out as six, and the tests address them by that new number, not by the file's position number.
 * ErrorOf gives an empty string when no IEX::TextException is thrown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/resources/model.h"
#include "engine/resources/support/data_folder.h"
#include "engine/resources/support/test_device.h"

namespace I3D {
namespace {

// Puts the 16-character header of a text file in front of the body.
std::string XFile(const std::string& body) {
    return "xof 0303txt 0032\n" + body;
}

// Four corners of a unit square in the x-y plane and its two triangles.
const char* kSquareMesh = R"(Mesh square {
 4;
 0.0; 0.0; 0.0;,
 1.0; 0.0; 0.0;,
 1.0; 1.0; 0.0;,
 0.0; 1.0; 0.0;;
 2;
 3;0,1,2;,
 3;0,2,3;;
)";

std::string ErrorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const IEX::TextException& e) {
        return e.Text();
    }
    return "";
}

class ResourcesModelX : public ::testing::Test {
  protected:
    // Loads text written as Models\t.x without a device.
    Model& Load(const std::string& text) {
        folder.Write("Models\\t.x", text);
        model.LoadModel(RenderContext(), "Models\\t.x");
        return model;
    }
    // Loads into a model of its own, so a refused file leaves the fixture's model as it was.
    std::string LoadError(const std::string& text) {
        return ErrorOf([&] {
            Model m;
            folder.Write("Models\\bad.x", text);
            m.LoadModel(RenderContext(), "Models\\bad.x");
        });
    }
    Vector3 Position(int i) const {
        const ModelVertex& v = model.Vertices().Data()[i];
        return {v.x, v.y, v.z};
    }

    KorvexTest::DataFolder folder;
    Model model;
};

TEST_F(ResourcesModelX, FacesGetOwnVerticesWithReversedWinding) {
    Load(XFile(std::string(kSquareMesh) + "}\n"));
    ASSERT_EQ(model.Vertices().Count(), 6);
    ASSERT_EQ(model.Indices().Count(), 6);
    // No vertex is shared, so the indices simply count up; the reversal lies in the order of the
    // vertices.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(model.Indices().Data()[i], i);
    // The first face 0, 1, 2 is stored as positions 0, 2, 1.
    EXPECT_EQ(Position(0), Vector3(0, 0, 0));
    EXPECT_EQ(Position(1), Vector3(1, 1, 0));
    EXPECT_EQ(Position(2), Vector3(1, 0, 0));
    // (P0 - P1) x (P2 - P1) of the stored order: +z, the side the file's
    // counter-clockwise order faces.
    for (int i = 0; i < 6; ++i) {
        const ModelVertex& v = model.Vertices().Data()[i];
        EXPECT_EQ(Vector3(v.nx, v.ny, v.nz), Vector3(0, 0, 1)) << i;
    }
    EXPECT_TRUE(model.textureName.empty());
}

TEST_F(ResourcesModelX, FrameTransformsApplyToTheirFrameAndNestedFrames) {
    // The sixteen numbers are the rows of the matrix, with the translation (0, 5, 0) in the last
    // row.
    const std::string translate =
        "FrameTransformMatrix {\n 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,5,0,1;;\n}\n";
    Load(XFile("Frame raised {\n" + translate + kSquareMesh + "}\n Frame inner {\n" + translate +
               kSquareMesh + "}\n }\n}\nFrame beside {\n" + kSquareMesh + "}\n}\n"));
    // Three meshes of six vertices each, so 1, 7 and 13 are the same corner (1, 1, 0) in each. The
    // outer frame lifts it once to y = 6, the inner one twice to 11, and the frame beside them not
    // at all: a closed frame's transform must not leak into the next.
    ASSERT_EQ(model.Vertices().Count(), 18);
    EXPECT_EQ(Position(1), Vector3(1, 6, 0));
    EXPECT_EQ(Position(7), Vector3(1, 11, 0));
    EXPECT_EQ(Position(13), Vector3(1, 1, 0));
}

TEST_F(ResourcesModelX, TransformsMultiplyInsideOut) {
    // Inner frame scales by 2, outer translates by 10: the inner transform applies first.
    Load(
        XFile("Frame {\nFrameTransformMatrix {1,0,0,0,0,1,0,0,0,0,1,0,10,0,0,1;;}\n"
              "Frame {\nFrameTransformMatrix {2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1;;}\n" +
              std::string(kSquareMesh) + "}\n}\n}\n"));
    // (1, 1, 0) doubles to (2, 2, 0) and then moves to (12, 2, 0). The other order would give x =
    // (1 + 10) * 2 = 22.
    EXPECT_EQ(Position(1), Vector3(12, 2, 0));
}

TEST_F(ResourcesModelX, TextureCoordinatesFollowTheSourcePositionOfTheirMesh) {
    const char* coords = "MeshTextureCoords {\n 4;\n 0.0;0.0;, 0.5;0.0;, 0.5;0.5;, 0.0;0.5;;\n}\n";
    Load(XFile(std::string(kSquareMesh) + coords + "}\n" + kSquareMesh + "}\n" + coords));
    ASSERT_EQ(model.Vertices().Count(), 12);
    // The second face 0, 2, 3 is stored reversed as 0, 3, 2, so its middle vertex, number 4, comes
    // from position 3.
    const ModelVertex* v = model.Vertices().Data();
    // Vertex 1 is made from position 2, vertex 4 from position 3.
    EXPECT_FLOAT_EQ(v[1].u, 0.5f);
    EXPECT_FLOAT_EQ(v[1].v, 0.5f);
    EXPECT_FLOAT_EQ(v[4].u, 0.0f);
    EXPECT_FLOAT_EQ(v[4].v, 0.5f);
    // The second mesh's block stands outside any mesh and is ignored.
    for (int i = 6; i < 12; ++i) {
        EXPECT_EQ(v[i].u, 0.0f);
        EXPECT_EQ(v[i].v, 0.0f);
    }
}

TEST_F(ResourcesModelX, EachMeshTakesOnlyItsOwnCoordinates) {
    Load(XFile(std::string(kSquareMesh) + "MeshTextureCoords { 4; 1;1;, 1;1;, 1;1;, 1;1;; }\n}\n" +
               kSquareMesh +
               "MeshTextureCoords { 4; 0.25;0.75;, 0.25;0.75;, 0.25;0.75;, 0.25;0.75;; }\n}\n"));
    // Vertices 0 to 5 belong to the first mesh and 6 to 11 to the second. Coordinates are numbered
    // from 0 within each mesh, so a lookup that ignored where a mesh starts would mix the two
    // blocks.
    const ModelVertex* v = model.Vertices().Data();
    EXPECT_FLOAT_EQ(v[0].u, 1.0f);
    EXPECT_FLOAT_EQ(v[5].v, 1.0f);
    EXPECT_FLOAT_EQ(v[6].u, 0.25f);
    EXPECT_FLOAT_EQ(v[11].v, 0.75f);
}

TEST_F(ResourcesModelX, TheLastTextureFilenameWalkedWins) {
    // One material stands before the mesh and the other inside its material list; the model keeps
    // a single texture name, so the later one replaces the earlier.
    Load(XFile(
        "Material {\n 1.0;1.0;1.0;1.0;;\n TextureFilename {\n \"tank.bmp\";\n }\n}\n" +
        std::string(kSquareMesh) +
        "MeshMaterialList {\n 1;\n Material {\n TextureFilename { \"hull.bmp\"; }\n }\n}\n}\n"));
    EXPECT_STREQ(model.textureName.c_str(), "hull.bmp");
    // The file gives a bare name; TexturePath puts the Textures folder in front of it.
    EXPECT_EQ(model.TexturePath(), std::optional<std::string>("Textures\\hull.bmp"));
}

TEST_F(ResourcesModelX, TemplatesNormalsAndDuplicationIndicesAreSkipped) {
    // The template bears the name Mesh too, but its body declares fields and holds no geometry.
    // Six vertices show that only the real mesh was read.
    Load(
        XFile("template Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n DWORD nVertices;\n"
              " array Vector vertices[nVertices];\n [...]\n}\n" +
              std::string(kSquareMesh) +
              "MeshNormals {\n 1;\n 0;0;1;;\n 2;\n 3;0,0,0;,\n 3;0,0,0;;\n}\n"
              "VertexDuplicationIndices { 4; 4; 0, 1, 2, 3; }\n}\n"));
    EXPECT_EQ(model.Vertices().Count(), 6);
    EXPECT_EQ(model.Vertices().Data()[0].nz, 1.0f);
}

TEST_F(ResourcesModelX, BinaryAndTinyFilesLoadEmpty) {
    // A binary header, a text of ten characters and an empty file all give an empty model without
    // an error, unlike a text header that breaks off, which throws.
    for (const char* text : {"xof 0303bin 0032 binary stuff \x01\x02", "xof 0303tx", ""}) {
        Model m;
        folder.Write("Models\\b.x", text);
        EXPECT_EQ(ErrorOf([&] { m.LoadModel(RenderContext(), "Models\\b.x"); }), "") << text;
        EXPECT_EQ(m.Vertices().Count(), 0);
        EXPECT_EQ(m.Indices().Count(), 0);
    }
}

// Data copied from a case-insensitive file system keeps its models: the
// extension is compared without regard to case.
TEST_F(ResourcesModelX, ReaderIsChosenByTheExtensionInAnyCase) {
    // The content tells the readers apart: one shared vertex comes from the ".kxm" reader, six
    // from the ".x" reader. In a.kxm.x only the last extension may decide.
    folder.Write("Models\\tank.kxm", "[Vertices]\n0=0,0,0,0,0\n[Triangles]\n0=0,0,0\n");
    folder.Write("Models\\TANK.KXM", "[Vertices]\n0=0,0,0,0,0\n[Triangles]\n0=0,0,0\n");
    folder.Write("Models\\a.kxm.x", XFile(std::string(kSquareMesh) + "}\n"));
    Model kxm, upper, x;
    kxm.LoadModel(RenderContext(), "Models\\tank.kxm");
    EXPECT_EQ(kxm.Vertices().Count(), 1);
    upper.LoadModel(RenderContext(), "Models\\TANK.KXM");
    EXPECT_EQ(upper.Vertices().Count(), 1);
    x.LoadModel(RenderContext(), "Models\\a.kxm.x");
    EXPECT_EQ(x.Vertices().Count(), 6);
}

TEST_F(ResourcesModelX, Errors) {
    Model m;
    EXPECT_EQ(ErrorOf([&] { m.LoadModel(RenderContext(), "Models\\none.x"); }),
              "Model::LoadModel#loading x file#fopen: couldn't open file: Models\\none.x");
    // A null path is reported as the word NULL in the same message.
    EXPECT_EQ(ErrorOf([&] { m.LoadModel(RenderContext(), nullptr); }),
              "Model::LoadModel#loading x file#fopen: couldn't open file: NULL");
    EXPECT_EQ(ErrorOf([&] { m.Create(RenderContext(), "Models\\none.x"); }),
              "Model::LoadModel#loading x file#fopen: couldn't open file: Models\\none.x");
    // The "txt" mark is there but the header stops after 14 of its 16 characters, which is an
    // error and not an empty model.
    EXPECT_EQ(LoadError("xof 0303txt 00"),
              "Model::LoadModel#unexpected end of x file Models\\bad.x");
    // All 16 characters are present, but the zero byte at offset 13 ends the text early, so this
    // counts as cut short too.
    EXPECT_EQ(LoadError(std::string("xof 0303txt 0032", 16).replace(13, 1, 1, '\0')),
              "Model::LoadModel#unexpected end of x file Models\\bad.x");
}

TEST_F(ResourcesModelX, MalformedMeshesAreRefused) {
    const char* refused = "Model::LoadModel#7: Models\\bad.x";
    struct Case {
        const char* what;
        std::string body;
    };
    // Announced counts have to be checked against the numbers that really follow, and corners
    // against the positions: three positions allow 0 to 2. Counts that are negative, not finite or
    // beyond 32 bits must fail before they are used as sizes.
    const Case cases[] = {
        {"corner past the positions", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }"},
        {"negative corner", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,-1,2;; }"},
        {"faces past the numbers", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;; }"},
        {"positions past the numbers", "Mesh { 300; 0;0;0;; 1; 3;0,1,2;; }"},
        {"negative count", "Mesh { -3; 0;0;0;; }"},
        {"not a number", "Mesh { -nan; 0; }"},
        {"infinite count", "Mesh { -inf; 0; }"},
        {"huge face count", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 99999999999; 3;0,1,2;; }"},
        {"empty mesh block", "Mesh { }"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadError(XFile(c.body)), refused) << c.what;
}

TEST_F(ResourcesModelX, MoreThanSixteenBitsOfVerticesAreRefused) {
    auto faces = [](int m) {
        std::string body = "Mesh {\n3; 0;0;0;, 1;0;0;, 0;1;0;;\n" + std::to_string(m) + ";\n";
        for (int f = 0; f < m; ++f) body += "3;0,1,2;,\n";
        return body + ";\n}\n";
    };
    // 21,846 faces need 65,538 vertices, more than 16-bit indices can address. One face fewer
    // needs 65,535, whose last index is 65534.
    EXPECT_EQ(LoadError(XFile(faces(21846))), "Model::LoadModel#7: Models\\bad.x");
    Load(XFile(faces(21845)));
    EXPECT_EQ(model.Vertices().Count(), 65535);
    EXPECT_EQ(model.Indices().Data()[65534], 65534);
}

TEST_F(ResourcesModelX, HostileTextEndsWithAnErrorOrLoads) {
    // Runaway nesting.
    std::string deep;
    // The nesting is never closed. 100,000 levels must end in an error and not in an exhausted
    // stack, while 200 levels still load.
    for (int i = 0; i < 100000; ++i) deep += "a {\n";
    EXPECT_EQ(LoadError(XFile(deep)), "Model::BuildXTree#6: Models\\bad.x");
    std::string fine;
    for (int i = 0; i < 200; ++i) fine += "a {\n";
    EXPECT_EQ(LoadError(XFile(fine)), "");

    // An unclosed string, characters no rule covers, words beyond a field.
    EXPECT_EQ(LoadError(XFile("Material { TextureFilename { \"never closed")), "");
    // Characters with no meaning here are passed over and the mesh after them is still read.
    Load(XFile("+ . < > ~ \x80\xff " + std::string(kSquareMesh) + "}"));
    EXPECT_EQ(model.Vertices().Count(), 6);
    EXPECT_EQ(LoadError(XFile(std::string(5000, 'M') + " " + std::string(5000, 'n') + " { 1; }")),
              "");
    // A skipped block that never closes.
    EXPECT_EQ(LoadError(XFile("template T { { {")), "");
}

TEST_F(ResourcesModelX, UploadsAndDrawsOnTheDevice) {
    KorvexTest::TestDevice gpu;
    folder.Write("Models\\t.x", XFile(std::string(kSquareMesh) + "}\n"));
    model.LoadModel(gpu.Context(), "Models\\t.x");
    ASSERT_NE(model.VertexBuffer(), nullptr);
    ASSERT_NE(model.IndexBuffer(), nullptr);
    BYTE* data = nullptr;
    ASSERT_EQ(model.VertexBuffer()->Lock(0, 0, &data, 0), D3D_OK);
    // Vertex 1 is position 2 of the file, (1, 1, 0), because of the reversed winding.
    EXPECT_EQ(reinterpret_cast<ModelVertex*>(data)[1].y, 1.0f);
    model.VertexBuffer()->Unlock();

    HeadlessRecord* record = HeadlessRecordOf(gpu.Device());
    // Clearing the record after the load leaves only what Render does to be counted.
    record->ClearLog();
    model.Render(gpu.Context());
    ASSERT_EQ(record->draws.size(), 1u);
    const HeadlessDraw& draw = record->draws[0];
    EXPECT_TRUE(draw.indexed);
    EXPECT_EQ(draw.numVertices, 6u);
    EXPECT_EQ(draw.primitiveCount, 2u);
    // A vertex is eight floats: position, normal and two texture coordinates, 8 * 4 = 32 bytes.
    EXPECT_EQ(draw.stride, 32u);
    EXPECT_EQ(draw.stream, model.VertexBuffer());
    EXPECT_EQ(draw.indexBuffer, model.IndexBuffer());

    // A model loaded without a device uploads on its first draw.
    Model late;
    late.LoadModel(RenderContext(), "Models\\t.x");
    EXPECT_EQ(late.VertexBuffer(), nullptr);
    late.Render(gpu.Context());
    EXPECT_NE(late.VertexBuffer(), nullptr);
    // The record was not cleared in between, so this is the earlier draw plus the late model's.
    EXPECT_EQ(record->draws.size(), 2u);
}

TEST_F(ResourcesModelX, ANewDeviceGetsTheGeometryAgain) {
    folder.Write("Models\\t.x", XFile(std::string(kSquareMesh) + "}\n"));
    KorvexTest::TestDevice first, second;
    model.LoadModel(first.Context(), "Models\\t.x");
    // Held here so that a new buffer cannot take its address.
    IDirect3DVertexBuffer8* old = model.VertexBuffer();
    old->AddRef();
    // The file is not loaded again: the new buffers have to be filled from the geometry the model
    // kept in memory.
    model.Render(second.Context());
    EXPECT_NE(model.VertexBuffer(), nullptr);
    EXPECT_NE(model.VertexBuffer(), old);
    ASSERT_EQ(HeadlessRecordOf(second.Device())->draws.size(), 1u);
    EXPECT_EQ(HeadlessRecordOf(second.Device())->draws[0].numVertices, 6u);
    old->Release();

    // A new device where the old one stood: the same address, another
    // generation; the buffers of the old device are not used on it.
    IDirect3DVertexBuffer8* before = model.VertexBuffer();
    before->AddRef();
    // An address check alone would take the renewed device for the old one and draw from stale
    // buffers, so the model must also notice the change of generation.
    RenewHeadlessDevice(second.Device());
    model.Render(second.Context());
    EXPECT_NE(model.VertexBuffer(), before);
    EXPECT_EQ(HeadlessRecordOf(second.Device())->draws.back().stream, model.VertexBuffer());
    before->Release();
}

// The model is empty here; the batch calls set device states and need no geometry.
TEST_F(ResourcesModelX, BatchStates) {
    KorvexTest::TestDevice gpu;
    IDirect3DDevice8* d = gpu.Device();
    model.BeginBatch(gpu.Context());
    DWORD v = 0;
    d->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, DWORD(TRUE));
    d->GetRenderState(D3DRS_ALPHAREF, &v);
    EXPECT_EQ(v, 96u);
    d->GetRenderState(D3DRS_ALPHAFUNC, &v);
    // With GREATER and a reference of 96, a pixel of alpha 96 is dropped and one of 97 is drawn.
    EXPECT_EQ(v, DWORD(D3DCMP_GREATER));
    // Stands for a caller that draws two-sided within the batch; EndBatch must bring culling back
    // by itself.
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    model.EndBatch(gpu.Context());
    d->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD(D3DCULL_CW));
    d->GetRenderState(D3DRS_ALPHATESTENABLE, &v);
    EXPECT_EQ(v, DWORD(FALSE));
}

}  // namespace
}  // namespace I3D
