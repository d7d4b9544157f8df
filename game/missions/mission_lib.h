#pragma once
// The mission library: every mission file of the mission folder, read once
// at start-up and kept for the whole run, and the two campaign entry points
// of "Missions.ini". Missions are named by their file name.

#include <cstdint>

#include "engine/core/fixed_text.h"
#include "engine/core/growable_array.h"
#include "game/missions/decal_library.h"
#include "game/missions/mission_records.h"

namespace IGAME {

class MissionLib {
  public:
    // The most objects one mission may place. Every unit searches its
    // surroundings each step, so a battle's step grows faster than its unit
    // count; beyond this a mission would no longer run in real time. A
    // mission with more objects is refused at load.
    static constexpr int32_t kMaxMissionObjects = 10000;

    MissionLib() = default;
    ~MissionLib();
    MissionLib(const MissionLib&) = delete;
    MissionLib& operator=(const MissionLib&) = delete;

    // Reads "<folder>\Missions.ini" and every other "<folder>\*.ini". Text
    // exceptions of the INI reader and the library's own pass on unchanged;
    // anything else becomes "MissionLib::Create#<step>".
    void Create(const char* folder);

    // Reads one mission file of folder and appends it, exactly as Create
    // does for each file; for tools that report every broken file at once.
    void AddMissionFile(const char* folder, const char* fileName);
    // The same for a file already read; path names it in error texts.
    void AddMissionText(const IniLoader& ini, const char* fileName, const char* path);

    // Index of the mission whose file name equals fileName byte for byte,
    // or else the first whose name differs only in letter case (data from
    // case-insensitive file systems); raises "MissionLib::GetMissionNum:
    // Mission not found: <name>".
    int32_t GetMissionNum(const char* fileName) const;

    // The library mission decals bind to; the process-wide one unless a
    // caller (a tool reading another folder) sets its own before Create.
    void SetDecalLibrary(DecalLibrary* library) { decalLibrary_ = library; }

    I3D::Text1024 firstMissionPA;
    I3D::Text1024 firstMissionIS;
    I3D::GrowableArray<Mission*> missions;
    int32_t current = 0;

  private:
    void ReadMission(const char* folder, const char* fileName, int& step);
    void ReadMissionGroups(const IniLoader& ini, const char* fileName, const char* path, int& step);
    void ReadGroup(const IniLoader& ini, int32_t group, Mission& mission, const char* path,
                   int& step);

    DecalLibrary* decalLibrary_ = nullptr;
};

}  // namespace IGAME
