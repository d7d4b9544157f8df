/*
 * Turns the groups of an INI file into unit type records through one table of key rules, and can
 * write two text traces along the way. Load opens the INI file itself, Read takes one already
 * parsed, and both end in ReadGroups. There a single scratch record is partly reset for each
 * group, filled by the matching rules and stored under its ID. Because the scratch record outlives
 * the group, the order of groups in the file affects the result.
 */
#include "game/units/tank_library.h"

#include <cstdio>

#include "engine/core/data_path.h"
#include "engine/core/ini_loader.h"
#include "engine/core/key_rules.h"
#include "engine/core/text_format.h"

namespace IGAME {
namespace {

// A null name becomes an empty string, so the error place and the Store call get a real string.
const char* GroupName(const IniLoader& ini, int32_t g) {
    const char* name = ini.GetGroupName(g);
    return name ? name : "";
}

using Rule = I3D::KeyRule<TankType>;

// "Israel", "Palestine", "Neutral", "Biest"; any other word leaves the side.
void ApplySide(TankType& t, const char* value) {
    static const struct {
        const char* name;
        int32_t side;
    } kSides[] = {{"Israel", SideIsrael},
                  {"Palestine", SidePalestine},
                  {"Neutral", SideNeutral},
                  {"Biest", SideBiest}};
    // An unknown word matches no entry, so the record keeps the side it holds, which is
    // SideNeutral right after ResetDefaults.
    for (const auto& s : kSides)
        if (I3D::EqualsNoCase(value, s.name)) t.side = s.side;
}

// A null value is passed on as an empty string. Callers name the folder without a separator and
// leave the joining to DataFileName.
void SetPrefixed(I3D::Text1024& field, const char* folder, const char* value) {
    field = I3D::DataFileName(folder, value ? value : "");
}

#define INT_KEY(key, field)                                                 \
    {                                                                       \
        key, [](TankType& t, const char* v) { t.field = I3D::ParseInt(v); } \
    }
// Only the float rules set this third member to true; int and bool rules leave it at its default,
// so add a new float key with this macro and not as a bare lambda.
#define FLOAT_KEY(key, field)                                                       \
    {                                                                               \
        key, [](TankType& t, const char* v) { t.field = I3D::ParseFloat(v); }, true \
    }
#define BOOL_KEY(key, field)                                                 \
    {                                                                        \
        key, [](TankType& t, const char* v) { t.field = I3D::ParseBool(v); } \
    }

// A new key needs one row here and a field in TankType. Vector components are separate keys, so a
// group may set just one of them and the others keep what the scratch record holds.
const Rule kRules[] = {
    INT_KEY("ID", id),
    INT_KEY("Projectile", projectile),
    INT_KEY("DustPFX", dustPfx),
    INT_KEY("BurstNumber", burstNumber),
    {"Side", ApplySide},
    FLOAT_KEY("Size", size),
    FLOAT_KEY("HitPoints", hitPoints),
    FLOAT_KEY("ShootRange", shootRange),
    FLOAT_KEY("MaxSpeed", maxSpeed),
    FLOAT_KEY("MaxTurnSpeed", maxTurnSpeed),
    FLOAT_KEY("BurstDelay", burstDelay),
    BOOL_KEY("HasTurret", hasTurret),
    BOOL_KEY("CanShoot", canShoot),
    BOOL_KEY("CanMove", canMove),
    BOOL_KEY("AI", ai),
    BOOL_KEY("Dust", dust),
    BOOL_KEY("IsShip", isShip),
    BOOL_KEY("IsAirplane", isAirplane),
    BOOL_KEY("IsCivilBuilding", isCivilBuilding),
    BOOL_KEY("IsBaseBuilding", isBaseBuilding),
    BOOL_KEY("IsAirbaseBuilding", isAirbaseBuilding),
    BOOL_KEY("IsBaseVehicle", isBaseVehicle),
    BOOL_KEY("IsSpecialBuilding", isSpecialBuilding),
    BOOL_KEY("NeutralInBase", neutralInBase),
    BOOL_KEY("Burst", burst),
    FLOAT_KEY("ProjectileSpawnPosX", projectileSpawnPos.x),
    FLOAT_KEY("ProjectileSpawnPosY", projectileSpawnPos.y),
    FLOAT_KEY("ProjectileSpawnPosZ", projectileSpawnPos.z),
    FLOAT_KEY("TurnX", turnPivot.x),
    FLOAT_KEY("TurnY", turnPivot.y),
    FLOAT_KEY("TurnZ", turnPivot.z),
    FLOAT_KEY("PitchRollX", pitchRollPivot.x),
    FLOAT_KEY("PitchRollY", pitchRollPivot.y),
    FLOAT_KEY("PitchRollZ", pitchRollPivot.z),
    FLOAT_KEY("TurretTurnX", turretTurnPivot.x),
    FLOAT_KEY("TurretTurnY", turretTurnPivot.y),
    FLOAT_KEY("TurretTurnZ", turretTurnPivot.z),
    FLOAT_KEY("TurretPitchX", turretPitchPivot.x),
    FLOAT_KEY("TurretPitchY", turretPitchPivot.y),
    FLOAT_KEY("TurretPitchZ", turretPitchPivot.z),
    FLOAT_KEY("BurstDisplacementX", burstDisplacement.x),
    FLOAT_KEY("BurstDisplacementY", burstDisplacement.y),
    FLOAT_KEY("BurstDisplacementZ", burstDisplacement.z),
    {"Model", [](TankType& t, const char* v) { SetPrefixed(t.model, "Models", v); }},
    {"TurretModel", [](TankType& t, const char* v) { SetPrefixed(t.turretModel, "Models", v); }},
    {"Name", [](TankType& t, const char* v) { t.name = v; }},
    {"ExplodeSound", [](TankType& t, const char* v) { SetPrefixed(t.explodeSound, "Sounds", v); }},
};

#undef INT_KEY
#undef FLOAT_KEY
#undef BOOL_KEY

const char* TrueFalse(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// "tlib.txt": opened once for the whole load, best-effort.
class TankLoadTrace {
  public:
    // An empty name or a null result of OpenDataFile leaves file_ null, which turns Line into a
    // no-op, and the load goes on without a trace.
    explicit TankLoadTrace(const std::string& fileName)
        : file_(fileName.empty() ? nullptr : I3D::OpenDataFile(fileName, "w")) {}
    ~TankLoadTrace() {
        if (file_) std::fclose(file_);
    }
    // A copy would close the same FILE a second time.
    TankLoadTrace(const TankLoadTrace&) = delete;
    TankLoadTrace& operator=(const TankLoadTrace&) = delete;

    void Line(const char* a, const char* b = nullptr) {
        if (!file_) return;
        std::fputs(a, file_);
        if (b) {
            std::fputc(' ', file_);
            std::fputs(b, file_);
        }
        std::fputc('\n', file_);
    }

  private:
    std::FILE* file_;
};

namespace {

// "tlib_constr.txt" is rewritten at every fresh record.
void TraceConstruction(const std::string& fileName, const TankType& fresh) {
    if (fileName.empty()) return;
    // Mode "w" truncates, so after a load just the last group's line is left.
    std::FILE* file = I3D::OpenDataFile(fileName, "w");
    if (!file) return;
    std::fprintf(file, "\nconstr %s\n", TrueFalse(fresh.isSpecialBuilding));
    std::fclose(file);
}

}  // namespace

// Copies the carried fields into a default record and assigns the whole back, so a field added to
// TankType is reset without a change here. A group without HitPoints that follows one with 500
// also gets 500.
void TankType::ResetDefaults() {
    TankType fresh;
    // The ID carries over too: a group without an ID key is stored under the previous group's ID
    // and replaces that record.
    fresh.id = id;
    fresh.size = size;
    fresh.hitPoints = hitPoints;
    fresh.burstDelay = burstDelay;
    fresh.burstDisplacement = burstDisplacement;
    *this = fresh;
}

void TankLibrary::Load(const char* fileName) {
    // The trace is opened before the INI file, so it is started afresh even when reading that file
    // throws; its destructor then closes it.
    TankLoadTrace trace(traceFile);
    IniLoader ini(fileName);
    ReadGroups(ini, fileName, trace);
}

void TankLibrary::Read(const IniLoader& ini, const char* fileName) {
    TankLoadTrace trace(traceFile);
    ReadGroups(ini, fileName, trace);
}

void TankLibrary::ReadGroups(const IniLoader& ini, const char* fileName, TankLoadTrace& trace) {
    // Raised before anything is stored, so a load that throws halfway still makes units look up
    // their records again.
    ++revision_;
    TankType scratch;
    TraceConstruction(constructionTraceFile, scratch);
    for (int32_t g = 0; g < ini.GetGroupCount(); ++g) {
        scratch.ResetDefaults();
        TraceConstruction(constructionTraceFile, scratch);
        trace.Line("tank");
        trace.Line(TrueFalse(scratch.isSpecialBuilding));
        const I3D::KeyPlace place{"TankLibrary::Load", fileName, GroupName(ini, g)};
        // IsSpecialBuilding writes two lines, "setting" with the flag and then the key with the
        // flag; other keys write one, with the flag as scratch holds it at that moment.
        I3D::ApplyKeyRules(kRules, ini, g, scratch, place, [&](const char* key, const Rule* rule) {
            if (rule && I3D::EqualsNoCase(key, "IsSpecialBuilding"))
                trace.Line("setting", TrueFalse(scratch.isSpecialBuilding));
            trace.Line(key ? key : "", TrueFalse(scratch.isSpecialBuilding));
        });
        // Negative IDs name no slot: the group is read and traced, not stored.
        types_.Store(scratch.id, scratch, GroupName(ini, g));
    }
}

}  // namespace IGAME
