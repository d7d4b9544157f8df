// The reader of the game's own model files: an INI-dialect list of
// vertices ("x, y, z, u, v"), triangles ("a, b, c") and a texture name.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/ini_loader.h"
#include "engine/core/step_guard.h"
#include "engine/core/text_format.h"
#include "engine/resources/model.h"

namespace I3D {

namespace {

// Raised for a missing key or an index outside the vertices; the step
// counter of the load turns it into "Model::LoadModel#0".
struct MalformedKxm {};

void SkipBlanks(const char*& p) {
    while (*p == ' ' || *p == '\t') ++p;
}

// The numbers of a value: each read at the current position with the C
// conversion, the next one after the following ",". Missing numbers are 0.
template <class Number, class Convert>
void ReadNumbers(const char* value, Number* out, int count, Convert convert) {
    const char* p = value;
    SkipBlanks(p);
    for (int i = 0; i < count; ++i) {
        if (!p) {
            out[i] = Number();
            continue;
        }
        out[i] = convert(p);
        p = std::strchr(p, ',');
        if (p) {
            ++p;
            SkipBlanks(p);
        }
    }
}

float ConvertFloat(const char* p) {
    return static_cast<float>(std::strtod(p, nullptr));
}

// An integer the way the C conversion reads it; values beyond the range of
// a long saturate, so they fail the index check instead of wrapping.
long long ConvertInt(const char* p) {
    return std::strtoll(p, nullptr, 10);
}

const char* RequiredValue(const IniLoader& file, const char* group, int32_t i) {
    std::string key = Format("%d", i);
    const char* value = file.GetValue(group, key.c_str());
    if (!value) throw MalformedKxm();
    return value;
}

Vector3 Position(const ModelVertex& v) {
    return Vector3(v.x, v.y, v.z);
}

}  // namespace

void Model::LoadKxmFile(const char* path) {
    IEX::Stepped("Model::LoadModel#%d", [&](int& step) {
        step = 0;
        IniLoader file(path);
        ReadKxm(file);
        // A file cut short (a broken copy or download) ends inside its
        // vertices: a model of points alone would stand invisible.
        if (file.GetKeyCount("Vertices") > 0 && file.GetKeyCount("Triangles") <= 0)
            IEX::ThrowText("Model::LoadModel#0: %s is cut short: vertices without triangles", path);
    });
}

void Model::ReadKxm(const IniLoader& file) {
    IEX::Stepped("Model::LoadModel#%d", [&](int& step) {
        step = 0;
        int32_t vertexCount = file.GetKeyCount("Vertices");
        if (vertexCount < 0 || int64_t(vertices_.Count()) + vertexCount > kMaxModelVertices) {
            throw MalformedKxm();
        }
        for (int32_t i = 0; i < vertexCount; ++i) {
            float n[5];
            ReadNumbers(RequiredValue(file, "Vertices", i), n, 5, ConvertFloat);
            ModelVertex v;
            v.x = n[0];
            v.y = n[1];
            v.z = n[2];
            v.u = n[3];
            v.v = n[4];
            vertices_.Append(v);
        }

        int32_t triangleCount = file.GetKeyCount("Triangles");
        for (int32_t i = 0; i < triangleCount; ++i) {
            long long corner[3];
            ReadNumbers(RequiredValue(file, "Triangles", i), corner, 3, ConvertInt);
            for (long long c : corner) {
                if (c < 0 || c >= vertices_.Count()) throw MalformedKxm();
            }
            int32_t a = int32_t(corner[0]), b = int32_t(corner[1]), c = int32_t(corner[2]);
            Vector3 normal =
                FaceNormal(Position(vertices_[a]), Position(vertices_[b]), Position(vertices_[c]));
            for (int32_t k : {a, b, c}) {
                indices_.Append(uint16_t(k));
                vertices_[k].nx = normal.x;
                vertices_[k].ny = normal.y;
                vertices_[k].nz = normal.z;
            }
        }

        const char* texture = file.GetValue("Texture", "Name");
        if (texture) textureName = texture;
    });
}

}  // namespace I3D
