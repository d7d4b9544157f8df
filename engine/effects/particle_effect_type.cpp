#include "engine/effects/particle_effect_type.h"

#include <cstring>
#include <string_view>

#include "engine/core/data_path.h"
#include "engine/core/key_rules.h"
#include "engine/core/text_format.h"

namespace I3D {
namespace {

const char* GroupName(const IniLoader& ini, int32_t g) {
    const char* name = ini.GetGroupName(g);
    return name ? name : "";
}

using Rule = KeyRule<ParticleEffectType>;

// A sheet of zero or negative columns or rows would make every frame
// computation divide by zero; such values read as the default of 1.
int32_t FrameSide(const char* value) {
    int32_t n = ParseInt(value);
    return n < 1 ? 1 : n;
}

// One leading and one trailing double quote are dropped.
void ApplyTexture(ParticleEffectType& t, const char* value) {
    std::string_view name = value ? value : "";
    if (!name.empty() && name.front() == '"') name.remove_prefix(1);
    if (!name.empty() && name.back() == '"') name.remove_suffix(1);
    t.texturePath = DataFileName("Textures", name);
}

#define INT_KEY(key, field)                                                      \
    {                                                                            \
        key, [](ParticleEffectType& t, const char* v) { t.field = ParseInt(v); } \
    }
#define FLOAT_KEY(key, field)                                                            \
    {                                                                                    \
        key, [](ParticleEffectType& t, const char* v) { t.field = ParseFloat(v); }, true \
    }

const Rule kRules[] = {
    INT_KEY("ID", id),
    {"XFrames", [](ParticleEffectType& t, const char* v) { t.xFrames = FrameSide(v); }},
    {"YFrames", [](ParticleEffectType& t, const char* v) { t.yFrames = FrameSide(v); }},
    INT_KEY("LightFunction", lightFunction),
    INT_KEY("SizeFunction", sizeFunction),
    FLOAT_KEY("LifeTime", lifeTime),
    FLOAT_KEY("Size", size),
    FLOAT_KEY("Rotation", rotation),
    FLOAT_KEY("Shake", shake),
    FLOAT_KEY("MovementX", movement.x),
    FLOAT_KEY("MovementY", movement.y),
    FLOAT_KEY("MovementZ", movement.z),
    // Exactly "true": this flag alone is compared with letter case.
    {"RandomizeOffset", [](ParticleEffectType& t,
                           const char* v) { t.randomizeOffset = v && !std::strcmp(v, "true"); }},
    {"RotationDirRandom",
     [](ParticleEffectType& t, const char* v) { t.rotationDirRandom = ParseBool(v); }},
    {"RotationStartRandom",
     [](ParticleEffectType& t, const char* v) { t.rotationStartRandom = ParseBool(v); }},
    {"Texture", ApplyTexture},
};

#undef INT_KEY
#undef FLOAT_KEY

}  // namespace

int32_t ParticleEffectType::FrameCount() const {
    int64_t n = int64_t(xFrames < 1 ? 1 : xFrames) * int64_t(yFrames < 1 ? 1 : yFrames);
    return n > INT32_MAX ? INT32_MAX : int32_t(n);
}

void ParticleEffectLibrary::Load(const char* fileName) {
    Read(IniLoader(fileName), fileName);
}

void ParticleEffectLibrary::Read(const IniLoader& ini, const char* fileName) {
    // The ID is not part of the reset: a group without one takes the ID of
    // the group before it (0 for the first group).
    int32_t id = 0;
    for (int32_t g = 0; g < ini.GetGroupCount(); ++g) {
        ParticleEffectType type;
        type.id = id;
        ApplyKeyRules(kRules, ini, g, type,
                      {"ParticleEffectLibrary::Load", fileName, GroupName(ini, g)});
        if (type.lifeTime > kMaxLifeTime) type.lifeTime = kMaxLifeTime;
        id = type.id;
        types_.Store(type.id, type, GroupName(ini, g));
    }
}

}  // namespace I3D
