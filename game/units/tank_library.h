#pragma once
// The unit library: every unit type of "Libs\Tanks.ini", stored by its ID.
// Units keep a reference to their type for their whole life, so records
// never move; a type number that no group defined gives the default record.

#include <cstdint>
#include <string>

#include "engine/core/fixed_text.h"
#include "engine/core/ini_loader.h"
#include "engine/core/matrix.h"
#include "engine/core/record_table.h"

namespace IGAME {

// Side codes of unit types, mission owners and the game.
enum Side : int32_t {
    SideNeutral = 0,
    SideIsrael = 1,
    SidePalestine = 2,
    SideBiest = 3,
};

// One unit type. Fields the file format leaves without a default (id, size,
// hitPoints, burstDelay, burstDisplacement) start at 0 and otherwise carry
// over from the previous group of the file.
struct TankType {
    int32_t id = 0;
    int32_t projectile = 0;
    int32_t dustPfx = 0;
    int32_t side = SideNeutral;
    int32_t burstNumber = 1;
    float size = 0;
    float hitPoints = 0;
    float shootRange = 100.0f;
    float maxSpeed = 10000.0f;
    float maxTurnSpeed = 10000.0f;
    float burstDelay = 0;
    bool hasTurret = false;
    bool canShoot = true;
    bool canMove = true;
    bool ai = true;
    bool dust = false;
    bool isShip = false;
    bool isAirplane = false;
    bool isCivilBuilding = false;
    bool isBaseBuilding = false;
    bool isAirbaseBuilding = false;
    bool isBaseVehicle = false;
    bool isSpecialBuilding = false;
    bool neutralInBase = false;
    bool burst = false;
    I3D::Vector3 projectileSpawnPos;
    I3D::Vector3 turnPivot;
    I3D::Vector3 pitchRollPivot;
    I3D::Vector3 turretTurnPivot;
    I3D::Vector3 turretPitchPivot;
    I3D::Vector3 burstDisplacement;
    I3D::Text1024 model;         // "Models\" + value
    I3D::Text1024 turretModel;   // "Models\" + value
    I3D::Text1024 name;          // unchanged
    I3D::Text1024 explodeSound;  // "Sounds\" + value

    // Back to the defaults of a fresh type, keeping the fields without one.
    void ResetDefaults();
};

class TankLoadTrace;

class TankLibrary {
  public:
    static constexpr const char* kFileName = "Libs\\Tanks.ini";

    // Reads the unit types of fileName into the table without emptying it;
    // a group with the ID of an earlier one replaces that record in place.
    // A group with a negative ID is skipped. Raises the INI reader's text
    // exception when the file cannot be read.
    void Load(const char* fileName = kFileName);
    // The same over a file already read (tests, tools); fileName names it
    // in error texts. A number key whose value is not a finite number
    // raises "TankLibrary::Load: <key>=<value> in group <group> of <file>
    // is not a finite number".
    void Read(const IniLoader& ini, const char* fileName = kFileName);

    // The type with that number, or the default type; never grows the table.
    const TankType& Get(int64_t id) const { return types_.Get(id); }
    const TankType& at(int64_t id) const { return types_.Get(id); }
    bool IsDefined(int64_t id) const { return types_.IsDefined(id); }
    // Largest defined ID + 1.
    int64_t Count() const { return types_.Count(); }
    const I3D::RecordTable<TankType>& Types() const { return types_; }
    // Changes whenever a load may have changed what Get answers, so that a
    // unit can keep its record between loads instead of looking it up.
    uint64_t Revision() const { return revision_; }

    // The traces written while loading ("tlib.txt" with every parsed key,
    // "tlib_constr.txt" at every fresh record). An empty name writes none.
    std::string traceFile = "tlib.txt";
    std::string constructionTraceFile = "tlib_constr.txt";

  private:
    void ReadGroups(const IniLoader& ini, const char* fileName, TankLoadTrace& trace);

    I3D::RecordTable<TankType> types_;
    uint64_t revision_ = 0;
};

}  // namespace IGAME
