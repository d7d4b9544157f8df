/*
 * Turns the groups of an ini file into projectile types. Load opens the file and hands it to Read,
 * which passes one scratch record through the groups in file order: a partial reset, then the key
 * rules, then a store under the record's id. Because the reset is partial, the order of the groups
 * affects the result.
 */
#include "game/units/projectile_library.h"

#include "engine/core/data_path.h"
#include "engine/core/ini_loader.h"
#include "engine/core/key_rules.h"
#include "engine/core/text_format.h"

namespace IGAME {
namespace {

const char* GroupName(const IniLoader& ini, int32_t g) {
    const char* name = ini.GetGroupName(g);
    return name ? name : "";
}

using Rule = I3D::KeyRule<ProjectileType>;

#define INT_KEY(key, field)                                                       \
    {                                                                             \
        key, [](ProjectileType& t, const char* v) { t.field = I3D::ParseInt(v); } \
    }
#define FLOAT_KEY(key, field)                                                             \
    {                                                                                     \
        key, [](ProjectileType& t, const char* v) { t.field = I3D::ParseFloat(v); }, true \
    }
#define BOOL_KEY(key, field)                                                       \
    {                                                                              \
        key, [](ProjectileType& t, const char* v) { t.field = I3D::ParseBool(v); } \
    }

// An empty value must stay an empty path and not gain the folder name, because Projectile::Create
// loads a model for any path that is not empty.
void ApplyModel(ProjectileType& t, const char* value) {
    if (!value || !*value)
        t.model = "";
    else
        t.model = I3D::DataFileName("Models", value);
}

void ApplyLaunchSound(ProjectileType& t, const char* value) {
    t.launchSound = I3D::DataFileName("Sounds", value ? value : "");
}

// Ties key names to the fields they set. A new key needs a row here, and its field also a line in
// ResetDefaults if later groups are to inherit it.
const Rule kRules[] = {
    INT_KEY("ID", id),
    INT_KEY("HitPFX", hitPfx),
    INT_KEY("GroundHitPFX", groundHitPfx),
    INT_KEY("WaterHitPFX", waterHitPfx),
    INT_KEY("TrailPFX", trailPfx),
    INT_KEY("SplitID", splitId),
    INT_KEY("HitPFXNum", hitPfxNum),
    INT_KEY("SplitNum", splitNum),
    INT_KEY("LaunchPFX", launchPfx),
    INT_KEY("SplitPFX", splitPfx),
    {"Model", ApplyModel},
    {"LaunchSound", ApplyLaunchSound},
    FLOAT_KEY("LaunchSpeed", launchSpeed),
    FLOAT_KEY("ShotDelay", shotDelay),
    FLOAT_KEY("SplitDist", splitDist),
    FLOAT_KEY("SplitSpeed", splitSpeed),
    FLOAT_KEY("HitPFXSpread", hitPfxSpread),
    FLOAT_KEY("HitAmount", hitAmount),
    BOOL_KEY("Trail", trail),
    BOOL_KEY("Split", split),
    BOOL_KEY("ShootHigh", shootHigh),
    BOOL_KEY("HitFeedback", hitFeedback),
};

#undef INT_KEY
#undef FLOAT_KEY
#undef BOOL_KEY

}  // namespace

// The six fields copied here carry over from the group before; the rest return to their defaults.
// If one group sets LaunchSpeed to 50 and the next leaves it out, the next also has 50, while a
// HitAmount left out goes back to its default.
void ProjectileType::ResetDefaults() {
    ProjectileType fresh;
    fresh.id = id;
    fresh.trailPfx = trailPfx;
    fresh.launchSpeed = launchSpeed;
    fresh.shotDelay = shotDelay;
    fresh.splitDist = splitDist;
    fresh.hitPfxSpread = hitPfxSpread;
    *this = fresh;
}

void ProjectileLibrary::Load(const char* fileName) {
    Read(IniLoader(fileName), fileName);
}

void ProjectileLibrary::Read(const IniLoader& ini, const char* fileName) {
    // Declared outside the loop so that the carried fields last from one group to the next.
    ProjectileType scratch;
    for (int32_t g = 0; g < ini.GetGroupCount(); ++g) {
        scratch.ResetDefaults();
        I3D::ApplyKeyRules(kRules, ini, g, scratch,
                           {"ProjectileLibrary::Load", fileName, GroupName(ini, g)});
        // A group without an ID key arrives here with the id of the group before it.
        types_.Store(scratch.id, scratch, GroupName(ini, g));
    }
}

}  // namespace IGAME
