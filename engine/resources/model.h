#pragma once
// A static triangle mesh with one texture name, loaded once from a file and
// shared by every instance that shows it. Two file forms are read: DirectX
// text ".x" files (frames with transforms, meshes, texture coordinates and
// the texture file name; everything else is parsed and skipped) and the
// game's own ".kxm" files (INI dialect). Both end as one array of model
// vertices and one array of 16-bit indices forming a triangle list,
// uploaded into a managed vertex buffer and index buffer.
//
// Faces are flat-shaded: ".x" faces get three vertices of their own with
// the face normal and their winding reversed; ".kxm" triangles keep their
// winding and each vertex takes the normal of the last triangle using it.
// A model that would index outside its vertices or beyond 16 bits is
// refused with a text exception.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/fixed_text.h"
#include "engine/core/growable_array.h"
#include "engine/core/matrix.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/model_vertex.h"
#include "engine/resources/render_context.h"
#include "engine/resources/x_node.h"

class IniLoader;

namespace I3D {

class Model {
  public:
    Model();
    virtual ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Loads the file (LoadModel); a text exception passes unchanged, anything
    // else becomes "Model::Create#LoadModel#%d".
    void Create(const RenderContext& context, const char* path);
    // Picks the reader by the path (".kxm" in lower case at its end and
    // nowhere earlier; anything else is read as ".x"), appends the file's
    // geometry and uploads both buffers with the context's device.
    void LoadModel(const RenderContext& context, const char* path);

    // Draws the whole mesh with whatever texture and world matrix are set.
    // Buffers made on another device are uploaded again first.
    virtual void Render(const RenderContext& context);
    // Render states around a batch of instances: alpha blending and alpha
    // testing (greater than 96) on; after it culling back to clockwise and
    // both off.
    virtual void BeginBatch(const RenderContext& context);
    virtual void EndBatch(const RenderContext& context);

    const GrowableArray<ModelVertex>& Vertices() const { return vertices_; }
    const GrowableArray<uint16_t>& Indices() const { return indices_; }
    IDirect3DVertexBuffer8* VertexBuffer() const { return vertexBuffer_; }
    IDirect3DIndexBuffer8* IndexBuffer() const { return indexBuffer_; }
    // "Textures\" + textureName; nothing when the name is empty or would
    // leave the game's folders.
    std::optional<std::string> TexturePath() const;

    // The readers on content already in memory; they append geometry and
    // set textureName but upload nothing. path only names the file in
    // messages. Errors are raised as LoadModel raises them.
    void ReadXText(std::string_view file, const char* path);
    void ReadKxm(const IniLoader& file);
    // Uploads the vertex array, then the index array (an empty array leaves
    // its buffer empty).
    void Upload(IDirect3DDevice8* device);

    // File name of the model's texture, without folder; empty until a file
    // names one.
    Text1024 textureName;

  private:
    void LoadXFile(const char* path);
    void LoadKxmFile(const char* path);

    // Parses blocks from the cursor up to the end of the text or the "}"
    // that closes the current block (not consumed).
    std::unique_ptr<XNode> BuildXTree(const char*& cursor, int depth);
    // Walks one block and its children with the accumulated transform.
    void ReadXNode(const XNode& node, Matrix4& transform);
    void ReadXMesh(const XNode& mesh, const Matrix4& transform);
    void ReadXTextureCoords(const XNode& coords);

    void AppendFace(const Vector3& p0, const Vector3& p1, const Vector3& p2);
    void ReleaseBuffers();

    GrowableArray<ModelVertex> vertices_{64};
    GrowableArray<uint16_t> indices_{64};
    IDirect3DVertexBuffer8* vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer8* indexBuffer_ = nullptr;
    // The generation of the device the buffers belong to, 0 for none.
    uint64_t uploadedTo_ = 0;

    // Per-load state of the ".x" reader: the vertex count when the latest
    // mesh began (-1 before any), and for every vertex a mesh appended the
    // mesh position it was made from.
    int32_t meshFirstVertex_ = -1;
    GrowableArray<int32_t> sourceIndex_;
};

// The face normal of three points in stored order: (p0 - p1) x (p2 - p1),
// normalised; zero when the points lie on one line.
Vector3 FaceNormal(const Vector3& p0, const Vector3& p1, const Vector3& p2);

}  // namespace I3D
