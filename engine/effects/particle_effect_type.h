#pragma once
// The particle-effect library: every kind of effect of
// "Libs\ParticleEffects.ini", stored by its ID. Effects look their type up
// by ID whenever they need it; an ID without a group gives the default type
// (no texture, one frame, lifetime 1).

#include <cstdint>

#include "engine/core/fixed_text.h"
#include "engine/core/ini_loader.h"
#include "engine/core/matrix.h"
#include "engine/core/record_table.h"

namespace I3D {

struct ParticleEffectType {
    Text1024 texturePath;  // "Textures\" + the file's name; empty: no texture
    int32_t id = 0;
    int32_t textureIndex = 0;  // set by the renderer, never read from the file
    int32_t xFrames = 1;       // at least 1
    int32_t yFrames = 1;       // at least 1
    int32_t lightFunction = 0;
    int32_t sizeFunction = 0;
    float lifeTime = 1.0f;
    float size = 1.0f;
    float rotation = 0;
    float shake = 0;
    bool randomizeOffset = false;
    bool rotationDirRandom = false;
    bool rotationStartRandom = false;
    Vector3 movement;

    // Frames of the sprite sheet, xFrames * yFrames without overflow.
    int32_t FrameCount() const;
};

class ParticleEffectLibrary {
  public:
    static constexpr const char* kFileName = "Libs\\ParticleEffects.ini";
    // The longest life an effect can have, in game seconds. Effects are
    // spawned many times a second (trails, dust), so an effect that never
    // ended would make the world's list grow for the rest of the mission.
    static constexpr float kMaxLifeTime = 60.0f;

    // Reads the effect types of fileName; a group with the ID of an earlier
    // one replaces that record in place. A group with a negative ID is
    // skipped. Raises the INI reader's text exception when the file cannot
    // be read.
    void Load(const char* fileName = kFileName);
    // The same over a file already read (tests, tools).
    // fileName names it in error texts: a number key whose value is not a
    // finite number raises "ParticleEffectLibrary::Load: <key>=<value> in
    // group <group> of <file> is not a finite number". A LifeTime beyond
    // kMaxLifeTime reads as kMaxLifeTime.
    void Read(const IniLoader& ini, const char* fileName = kFileName);

    // The type with that ID, or the default type; never grows the table.
    const ParticleEffectType& Get(int64_t id) const { return types_.Get(id); }
    bool IsDefined(int64_t id) const { return types_.IsDefined(id); }
    // Largest defined ID + 1.
    int64_t Count() const { return types_.Count(); }
    // Defined types only (gaps share the default record, which the renderer
    // must leave alone).
    ParticleEffectType* FindDefined(int64_t id) { return types_.Find(id); }
    RecordTable<ParticleEffectType>& Types() { return types_; }
    const RecordTable<ParticleEffectType>& Types() const { return types_; }

  private:
    RecordTable<ParticleEffectType> types_;
};

}  // namespace I3D
