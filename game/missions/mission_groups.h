#pragma once
// Reading one group of a mission file into its record. Each reader walks the
// group's keys in file order and applies those its kind knows (names
// compared without regard to letter case); other keys are ignored.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/ini_loader.h"
#include "game/missions/mission_records.h"

namespace IGAME {

void ApplyMissionProperties(const IniLoader& ini, int32_t group, Mission& mission);
MissionObject ReadMissionObject(const IniLoader& ini, int32_t group);
MissionWay ReadMissionWay(const IniLoader& ini, int32_t group);
MissionTerrainDsc ReadMissionTerrainDsc(const IniLoader& ini, int32_t group);
void ReadMissionAirfield(const IniLoader& ini, int32_t group, MissionAirfield& airfield);
void ReadMissionDecal(const IniLoader& ini, int32_t group, MissionDecal& decal);
void ReadMissionEvent(const IniLoader& ini, int32_t group, MissionEvent& event);
// Keys, then the parameters "Param1", "Param2", … up to the first missing one.
void ReadMissionGoal(const IniLoader& ini, int32_t group, MissionGoal& goal);
void ReadStoryItem(const IniLoader& ini, int32_t group, StoryItem& item);

// The GroupType keyword's code (any letter case), or GoalNone.
int32_t GoalTypeCode(const char* keyword);

// Story texts: "\n" becomes a line feed, a backslash at the very end goes,
// and any other backslash goes while the character after it stays.
std::string DecodeStoryLineBreaks(std::string_view text);

}  // namespace IGAME
