// The reader of DirectX text models: the file becomes a tree of blocks,
// and a walk over the tree appends the meshes it finds.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/data_path.h"
#include "engine/core/exceptions.h"
#include "engine/core/step_guard.h"
#include "engine/resources/model.h"

namespace I3D {

namespace {

// Deeper nesting than this comes from a broken or hostile file; the parser,
// the walk and the freeing of the tree all recurse once per level.
constexpr int kMaxNesting = 256;

// Raised for a mesh that would read outside its numbers or index outside
// its vertices; the load's step counter turns it into "Model::LoadModel#%d".
struct MalformedMesh {};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';' || c == ',';
}
bool IsWhiteSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsNumberChar(char c) {
    return IsDigit(c) || c == '-' || c == '.';
}

void SkipSeparators(const char*& cursor) {
    while (IsSeparator(*cursor)) ++cursor;
}

// A word runs up to the next white space (or the end of the text).
std::string_view ReadWord(const char*& cursor) {
    const char* start = cursor;
    while (*cursor && !IsWhiteSpace(*cursor)) ++cursor;
    return std::string_view(start, size_t(cursor - start));
}

std::string Bounded(std::string_view text) {
    return std::string(text.substr(0, XNode::kMaxText));
}

// Template declarations, stored normals and duplication indices are not
// read: the first eight characters of the word decide.
bool IsSkippedBlock(std::string_view word) {
    static const char* const kSkipped[] = {"template", "MeshNormals", "VertexDuplicationIndices"};
    if (word.size() < 8) return false;
    for (const char* skipped : kSkipped) {
        if (strncasecmp(word.data(), skipped, 8) == 0) return true;
    }
    return false;
}

// From the word on, braces are counted until the one that closes it.
void SkipBlock(const char*& cursor) {
    int depth = 0;
    while (*cursor) {
        char c = *cursor++;
        if (c == '{') ++depth;
        if (c == '}' && --depth < 1) return;
    }
}

void ReadString(const char*& cursor, XNode& node) {
    const char* start = ++cursor;
    while (*cursor && *cursor != '"') ++cursor;
    node.string = Bounded(std::string_view(start, size_t(cursor - start)));
    if (*cursor == '"') ++cursor;
}

float ReadNumber(const char*& cursor) {
    float value = static_cast<float>(std::strtod(cursor, nullptr));
    while (IsNumberChar(*cursor)) ++cursor;
    return value;
}

// A number from the file as a count or an index: finite, not negative and
// below limit once truncated.
int64_t CheckedIndex(float value, int64_t limit) {
    if (!std::isfinite(value)) throw MalformedMesh();
    double truncated = std::trunc(double(value));
    if (truncated < 0 || truncated >= double(limit)) throw MalformedMesh();
    return int64_t(truncated);
}

float NumberAt(const XNode& node, int64_t i) {
    static const float zero = 0.0f;
    return node.numbers.CheckedGet(i, zero);
}

}  // namespace

void Model::LoadXFile(const char* path) {
    IEX::Stepped("Model::LoadModel#%d", [&](int& step) {
        step = 1;
        textureName = "";
        std::unique_ptr<std::FILE, FileCloser> file(path ? OpenDataFile(path, "rb") : nullptr);
        long length = -1;
        if (file && std::fseek(file.get(), 0, SEEK_END) == 0) length = std::ftell(file.get());
        if (length < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
            IEX::ThrowText("Model::LoadModel#loading x file#fopen: couldn't open file: %s",
                           path ? path : "NULL");
        }
        step = 3;
        std::string content(size_t(length), '\0');
        if (length > 0 &&
            std::fread(content.data(), 1, content.size(), file.get()) != content.size()) {
            IEX::ThrowText("Model::LoadModel#loading x file#fopen: couldn't open file: %s", path);
        }
        file.reset();
        ReadXText(content, path ? path : "NULL");
        step = 11;
    });
}

void Model::ReadXText(std::string_view file, const char* path) {
    IEX::Stepped("Model::LoadModel#%d", [&](int& step) {
        step = 1;
        // The format field of the 16-byte header: anything but text (binary
        // or compressed files) loads as an empty model.
        if (file.size() < 12 || file.substr(8, 4) != "txt ") return;
        step = 5;
        std::string text(file);  // zero-terminated: the parser stops at the first zero byte
        if (std::strlen(text.c_str()) < 16) {
            IEX::ThrowText("Model::LoadModel#unexpected end of x file %s", path);
        }
        step = 6;
        const char* cursor = text.c_str() + 16;
        std::unique_ptr<XNode> root = BuildXTree(cursor, 0);
        step = 7;
        meshFirstVertex_ = -1;
        sourceIndex_ = GrowableArray<int32_t>();
        Matrix4 transform = Matrix4::Identity();
        ReadXNode(*root, transform);
        step = 8;
        root.reset();
    });
}

std::unique_ptr<XNode> Model::BuildXTree(const char*& cursor, int depth) {
    return IEX::Stepped("Model::BuildXTree#%d", [&](int& step) {
        step = 1;
        auto node = std::make_unique<XNode>();
        while (*cursor && *cursor != '}') {
            SkipSeparators(cursor);
            char c = *cursor;
            if (IsLetter(c) || c == '_' || c == '{') {
                const char* wordStart = cursor;
                std::string_view word = ReadWord(cursor);
                if (IsSkippedBlock(word)) {
                    cursor = wordStart;
                    SkipBlock(cursor);
                    continue;
                }
                step = 6;
                SkipSeparators(cursor);
                std::string_view name;
                if (IsLetter(*cursor) || IsDigit(*cursor)) name = ReadWord(cursor);
                SkipSeparators(cursor);
                if (*cursor != '{') continue;  // a word without a block is dropped
                if (depth >= kMaxNesting) IEX::ThrowText("Model::BuildXTree#%d", step);
                ++cursor;
                std::unique_ptr<XNode> child = BuildXTree(cursor, depth + 1);
                child->type = Bounded(word);
                child->name = Bounded(name);
                child->parent = node.get();
                node->children.Append(std::move(child));
                if (*cursor == '}') ++cursor;
            } else if (IsDigit(c) || c == '-') {
                node->numbers.Append(ReadNumber(cursor));
                step = 72;
                SkipSeparators(cursor);
            } else if (c == '"') {
                ReadString(cursor, *node);
            } else if (c && c != '}') {
                ++cursor;  // a character no rule covers ("+", ".", "<", ...)
            }
        }
        return node;
    });
}

void Model::ReadXNode(const XNode& node, Matrix4& transform) {
    auto walksFirst = [](const XNode& child) {
        return child.type == "FrameTransformMatrix" || child.type == "SkinWeights";
    };
    // A transform matrix changes the transform for the rest of its block.
    for (int32_t i = 0; i < node.children.Count(); ++i) {
        const XNode& child = *node.children.Data()[i];
        if (walksFirst(child)) ReadXNode(child, transform);
    }
    if (node.type == "FrameTransformMatrix") {
        Matrix4 local;
        for (int k = 0; k < 16; ++k) local.m[k / 4][k % 4] = NumberAt(node, k);
        transform = local * transform;
    } else if (node.type == "TextureFilename") {
        textureName = node.string;
    } else if (node.type == "Mesh") {
        ReadXMesh(node, transform);
    } else if (node.type == "MeshTextureCoords") {
        ReadXTextureCoords(node);
    }
    // Siblings do not affect each other: each gets its own copy.
    for (int32_t i = 0; i < node.children.Count(); ++i) {
        const XNode& child = *node.children.Data()[i];
        if (walksFirst(child)) continue;
        Matrix4 own = transform;
        ReadXNode(child, own);
    }
}

// The numbers of a mesh: the position count n, n positions of three
// numbers, the face count m, and m faces of four numbers (corner count,
// then three position indices; every face is a triangle).
void Model::ReadXMesh(const XNode& mesh, const Matrix4& transform) {
    meshFirstVertex_ = vertices_.Count();
    int64_t available = mesh.numbers.Count();
    if (available < 1) throw MalformedMesh();
    int64_t n = CheckedIndex(NumberAt(mesh, 0), available);
    if (2 + 3 * n > available) throw MalformedMesh();
    int64_t m = CheckedIndex(NumberAt(mesh, 3 * n + 1), available);
    if (2 + 3 * n + 4 * m > available) throw MalformedMesh();
    if (vertices_.Count() + 3 * m > kMaxModelVertices) throw MalformedMesh();

    for (int64_t f = 0; f < m; ++f) {
        int64_t corners[3] = {CheckedIndex(NumberAt(mesh, 3 * n + 3 + 4 * f), n),
                              CheckedIndex(NumberAt(mesh, 3 * n + 5 + 4 * f), n),
                              CheckedIndex(NumberAt(mesh, 3 * n + 4 + 4 * f), n)};
        int32_t base = vertices_.Count();
        Vector3 p[3];
        for (int c = 0; c < 3; ++c) {  // corners a, c, b: the file's winding reversed
            int64_t k = corners[c];
            Vector3 position(NumberAt(mesh, 3 * k + 1), NumberAt(mesh, 3 * k + 2),
                             NumberAt(mesh, 3 * k + 3));
            p[c] = TransformCoord(position, transform);
            ModelVertex v;
            v.x = p[c].x;
            v.y = p[c].y;
            v.z = p[c].z;
            vertices_.Append(v);
            sourceIndex_[base + c] = int32_t(k);
        }
        Vector3 normal = FaceNormal(p[0], p[1], p[2]);
        for (int c = 0; c < 3; ++c) {
            ModelVertex& v = vertices_[base + c];
            v.nx = normal.x;
            v.ny = normal.y;
            v.nz = normal.z;
            indices_.Append(uint16_t(base + c));
        }
    }
}

// Texture coordinates are given per mesh position; only a block inside a
// mesh applies them, to that mesh's vertices.
void Model::ReadXTextureCoords(const XNode& coords) {
    if (!coords.parent || coords.parent->type != "Mesh") return;
    if (meshFirstVertex_ < 0 || meshFirstVertex_ >= vertices_.Count()) return;
    for (int32_t i = meshFirstVertex_; i < vertices_.Count(); ++i) {
        int64_t k = sourceIndex_.CheckedGet(i, 0);
        vertices_[i].u = NumberAt(coords, 2 * k + 1);
        vertices_[i].v = NumberAt(coords, 2 * k + 2);
    }
}

}  // namespace I3D
