#pragma once
// The projectile library: every projectile type of "Libs\Projectiles.ini",
// stored by its ID. Units and projectiles in flight hold references to their
// type, so records never move; an undefined ID gives the default record.

#include <cstdint>

#include "engine/core/fixed_text.h"
#include "engine/core/ini_loader.h"
#include "engine/core/record_table.h"

namespace IGAME {

// One projectile type. The *Pfx fields are particle-effect IDs, 0 for none.
// Fields the format leaves without a default (id, trailPfx, launchSpeed,
// shotDelay, splitDist, hitPfxSpread) start at 0 and otherwise carry over
// from the previous group of the file.
struct ProjectileType {
    int32_t id = 0;
    int32_t hitPfx = 0;
    int32_t groundHitPfx = 0;
    int32_t waterHitPfx = 0;
    int32_t trailPfx = 0;
    int32_t splitId = 0;
    int32_t hitPfxNum = 1;
    int32_t splitNum = 20;
    int32_t launchPfx = 0;
    int32_t splitPfx = 0;
    I3D::Text1024 model;        // "Models\" + value, or "" for an empty value
    I3D::Text1024 launchSound;  // "Sounds\" + value
    float launchSpeed = 0;
    float shotDelay = 0;
    float splitDist = 0;
    float splitSpeed = 0;
    float hitPfxSpread = 0;
    float hitAmount = 10.0f;
    bool trail = false;
    bool split = false;
    bool shootHigh = false;
    bool hitFeedback = true;

    // Back to the defaults of a fresh type, keeping the fields without one.
    void ResetDefaults();
};

class ProjectileLibrary {
  public:
    static constexpr const char* kFileName = "Libs\\Projectiles.ini";

    // Reads the projectile types of fileName without emptying the table; a
    // group with the ID of an earlier one replaces that record in place. A
    // group with a negative ID is skipped. Raises the INI reader's text
    // exception when the file cannot be read.
    void Load(const char* fileName = kFileName);
    // The same over a file already read (tests, tools).
    // fileName names it in error texts: a number key whose value is not a
    // finite number raises "ProjectileLibrary::Load: <key>=<value> in group
    // <group> of <file> is not a finite number".
    void Read(const IniLoader& ini, const char* fileName = kFileName);

    // The type with that ID, or the default type; never grows the table.
    const ProjectileType& Get(int64_t id) const { return types_.Get(id); }
    const ProjectileType& at(int64_t id) const { return types_.Get(id); }
    bool IsDefined(int64_t id) const { return types_.IsDefined(id); }
    int64_t Count() const { return types_.Count(); }
    const I3D::RecordTable<ProjectileType>& Types() const { return types_; }

  private:
    I3D::RecordTable<ProjectileType> types_;
};

}  // namespace IGAME
