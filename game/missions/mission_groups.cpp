/*
 * Fills mission records from the groups of a mission INI file, using tables that pair a key name
 * with a small function that converts the text and stores it in one field. Most readers first take
 * the group's name as the record's name and then let ApplyKeys run the matching table over the
 * group. A key the group lacks leaves its field as the record had it. Nothing here checks
 * coordinates or follows names to other records; goal parameters, for example, stay text until the
 * caller links them.
 */
#include "game/missions/mission_groups.h"

#include "engine/core/key_rules.h"
#include "engine/core/text_format.h"

namespace IGAME {
namespace {

// Driven by the keys in the file, not by the table, so when the loader lists a key twice the later
// value stays. The table's length comes from its array type and needs no upkeep when a row is
// added.
template <class Record, size_t N>
void ApplyKeys(const IniLoader& ini, int32_t group, const I3D::KeyRule<Record> (&rules)[N],
               Record& record) {
    for (int32_t k = 0; k < ini.GetKeyCount(group); ++k)
        if (const auto* rule = I3D::FindKeyRule(rules, ini.GetKeyName(group, k)))
            rule->apply(record, ini.GetValue(group, k));
}

// Gives a group without a name an empty text, so the readers can assign the result directly.
const char* NameOf(const IniLoader& ini, int32_t group) {
    const char* name = ini.GetGroupName(group);
    return name ? name : "";
}

// Each of these macros makes one table row. R names the record type for the lambda, and field may
// be any member expression, such as camera[3].
#define INT_KEY(R, key, field)                                       \
    {                                                                \
        key, [](R& r, const char* v) { r.field = I3D::ParseInt(v); } \
    }
#define FLOAT_KEY(R, key, field)                                       \
    {                                                                  \
        key, [](R& r, const char* v) { r.field = I3D::ParseFloat(v); } \
    }
#define BOOL_KEY(R, key, field)                                       \
    {                                                                 \
        key, [](R& r, const char* v) { r.field = I3D::ParseBool(v); } \
    }
#define TEXT_KEY(R, key, field)                       \
    {                                                 \
        key, [](R& r, const char* v) { r.field = v; } \
    }

// Any Side other than "Israel", including a misspelt one, gives 2; without the key the record
// keeps its default side.
const I3D::KeyRule<Mission> kPropertyRules[] = {
    TEXT_KEY(Mission, "Name", name),
    TEXT_KEY(Mission, "Next", next),
    INT_KEY(Mission, "NextID", nextId),
    INT_KEY(Mission, "Seed", seed),
    TEXT_KEY(Mission, "Orders", orders),
    {"Side", [](Mission& m, const char* v) { m.side = I3D::EqualsNoCase(v, "Israel") ? 1 : 2; }},
    FLOAT_KEY(Mission, "InitialCameraPosX", initialCameraPos[0]),
    FLOAT_KEY(Mission, "InitialCameraPosY", initialCameraPos[1]),
    FLOAT_KEY(Mission, "InitialCameraPosZ", initialCameraPos[2]),
    FLOAT_KEY(Mission, "InitialCameraAngleX", initialCameraAngle[0]),
    FLOAT_KEY(Mission, "InitialCameraAngleY", initialCameraAngle[1]),
    FLOAT_KEY(Mission, "InitialCameraAngleZ", initialCameraAngle[2]),
};

const I3D::KeyRule<MissionObject> kObjectRules[] = {
    {"ObjectType",
     [](MissionObject& o, const char* v) {
         // Only this word changes the kind; any other leaves the default in place without an
         // error.
         if (I3D::EqualsNoCase(v, "Tank")) o.kind = kMissionObjectTank;
     }},
    INT_KEY(MissionObject, "Type", type),
    INT_KEY(MissionObject, "Owner", owner),
    FLOAT_KEY(MissionObject, "x", x),
    FLOAT_KEY(MissionObject, "z", z),
    FLOAT_KEY(MissionObject, "Angle", angle),
    FLOAT_KEY(MissionObject, "MaxSpeed", maxSpeed),
    TEXT_KEY(MissionObject, "Target", target),
    INT_KEY(MissionObject, "AI", ai),
    FLOAT_KEY(MissionObject, "TargetX", targetX),
    FLOAT_KEY(MissionObject, "TargetZ", targetZ),
    BOOL_KEY(MissionObject, "Commandable", commandable),
    BOOL_KEY(MissionObject, "Highlight", highlight),
};

const I3D::KeyRule<MissionWay> kWayRules[] = {
    INT_KEY(MissionWay, "ID", id),         FLOAT_KEY(MissionWay, "Pos1X", pos1X),
    FLOAT_KEY(MissionWay, "Pos1Z", pos1Z), FLOAT_KEY(MissionWay, "Pos2X", pos2X),
    FLOAT_KEY(MissionWay, "Pos2Z", pos2Z),
};

const I3D::KeyRule<MissionTerrainDsc> kTerrainDscRules[] = {
    INT_KEY(MissionTerrainDsc, "ID", id),         FLOAT_KEY(MissionTerrainDsc, "Pos1X", pos1X),
    FLOAT_KEY(MissionTerrainDsc, "Pos1Z", pos1Z), FLOAT_KEY(MissionTerrainDsc, "Pos2X", pos2X),
    FLOAT_KEY(MissionTerrainDsc, "Pos2Z", pos2Z), FLOAT_KEY(MissionTerrainDsc, "Pos3X", pos3X),
    FLOAT_KEY(MissionTerrainDsc, "Pos3Z", pos3Z),
};

const I3D::KeyRule<MissionAirfield> kAirfieldRules[] = {
    FLOAT_KEY(MissionAirfield, "PosX", posX),
    FLOAT_KEY(MissionAirfield, "PosZ", posZ),
};

const I3D::KeyRule<MissionDecal> kDecalRules[] = {
    FLOAT_KEY(MissionDecal, "PosX", posX),
    FLOAT_KEY(MissionDecal, "PosZ", posZ),
    INT_KEY(MissionDecal, "id", id),
};

const I3D::KeyRule<MissionEvent> kEventRules[] = {
    TEXT_KEY(MissionEvent, "Trigger", trigger),
    TEXT_KEY(MissionEvent, "Action", action),
};

// An unknown GoalType stores GoalNone, which the mission library refuses after reading. The
// "Param" keys have no row here because their number is open; ReadMissionGoal fetches them itself.
const I3D::KeyRule<MissionGoal> kGoalRules[] = {
    {"GoalType", [](MissionGoal& g, const char* v) { g.type = GoalTypeCode(v); }},
    INT_KEY(MissionGoal, "Owner", owner),
    TEXT_KEY(MissionGoal, "Object", object),
    FLOAT_KEY(MissionGoal, "Value", value),
    FLOAT_KEY(MissionGoal, "x1", x1),
    FLOAT_KEY(MissionGoal, "x2", x2),
    FLOAT_KEY(MissionGoal, "z1", z1),
    FLOAT_KEY(MissionGoal, "z2", z2),
};

// Topic and Text have their line breaks decoded while being stored; NewsTicker is kept as written.
// The camera array holds the position in elements 0 to 2 and the angles in 3 to 5.
const I3D::KeyRule<StoryItem> kStoryRules[] = {
    INT_KEY(StoryItem, "BumperID", bumperId),
    INT_KEY(StoryItem, "TickerStyle", tickerStyle),
    BOOL_KEY(StoryItem, "Render", render),
    TEXT_KEY(StoryItem, "Next", next),
    TEXT_KEY(StoryItem, "NewsTicker", newsTicker),
    {"Topic", [](StoryItem& s, const char* v) { s.topic = DecodeStoryLineBreaks(v ? v : ""); }},
    {"Text", [](StoryItem& s, const char* v) { s.text = DecodeStoryLineBreaks(v ? v : ""); }},
    FLOAT_KEY(StoryItem, "TimeDelta", timeDelta),
    FLOAT_KEY(StoryItem, "CameraX", camera[0]),
    FLOAT_KEY(StoryItem, "CameraY", camera[1]),
    FLOAT_KEY(StoryItem, "CameraZ", camera[2]),
    FLOAT_KEY(StoryItem, "CameraAngleX", camera[3]),
    FLOAT_KEY(StoryItem, "CameraAngleY", camera[4]),
    FLOAT_KEY(StoryItem, "CameraAngleZ", camera[5]),
};

#undef INT_KEY
#undef FLOAT_KEY
#undef BOOL_KEY
#undef TEXT_KEY

}  // namespace

// Unlike the other readers, this one does not take the group's name: the mission's name comes from
// the "Name" key. It writes into a mission under construction, so a second such group changes just
// the keys it gives.
void ApplyMissionProperties(const IniLoader& ini, int32_t group, Mission& mission) {
    ApplyKeys(ini, group, kPropertyRules, mission);
}

MissionObject ReadMissionObject(const IniLoader& ini, int32_t group) {
    MissionObject object;
    object.name = NameOf(ini, group);
    ApplyKeys(ini, group, kObjectRules, object);
    return object;
}

MissionWay ReadMissionWay(const IniLoader& ini, int32_t group) {
    MissionWay way;
    way.name = NameOf(ini, group);
    ApplyKeys(ini, group, kWayRules, way);
    return way;
}

MissionTerrainDsc ReadMissionTerrainDsc(const IniLoader& ini, int32_t group) {
    MissionTerrainDsc dsc;
    dsc.name = NameOf(ini, group);
    ApplyKeys(ini, group, kTerrainDscRules, dsc);
    return dsc;
}

// Fills a record the caller has allocated, because a mission holds airfields, decals, events,
// goals and story items by pointer; objects, ways and terrain records are held by value and
// returned.
void ReadMissionAirfield(const IniLoader& ini, int32_t group, MissionAirfield& airfield) {
    airfield.name = NameOf(ini, group);
    ApplyKeys(ini, group, kAirfieldRules, airfield);
}

void ReadMissionDecal(const IniLoader& ini, int32_t group, MissionDecal& decal) {
    decal.name = NameOf(ini, group);
    ApplyKeys(ini, group, kDecalRules, decal);
}

void ReadMissionEvent(const IniLoader& ini, int32_t group, MissionEvent& event) {
    event.name = NameOf(ini, group);
    ApplyKeys(ini, group, kEventRules, event);
}

void ReadMissionGoal(const IniLoader& ini, int32_t group, MissionGoal& goal) {
    goal.name = NameOf(ini, group);
    ApplyKeys(ini, group, kGoalRules, goal);
    // Numbering starts at 1 and must have no gap: with Param1, Param2 and Param4 present, the loop
    // stops at Param3 and two parameters are kept, in number order.
    for (int n = 1;; ++n) {
        const char* param = ini.GetValue(group, I3D::Format("Param%d", n).c_str());
        if (!param) break;
        goal.params.Append(I3D::Text1024(param));
    }
}

void ReadStoryItem(const IniLoader& ini, int32_t group, StoryItem& item) {
    item.name = NameOf(ini, group);
    ApplyKeys(ini, group, kStoryRules, item);
}

int32_t GoalTypeCode(const char* keyword) {
    static const char* const kKeywords[] = {"destroy", "and",  "or",  "destroyall", "true",
                                            "false",   "time", "pos", "story"};
    // The code is the keyword's position plus one, so "destroy" gives 1 and "story" gives 9. The
    // order of the list is therefore part of its meaning: a word inserted in the middle would
    // shift the codes after it.
    for (int32_t i = 0; i < int32_t(std::size(kKeywords)); ++i)
        if (I3D::EqualsNoCase(keyword, kKeywords[i])) return i + 1;
    return GoalNone;
}

// Works in place on a copy, and no backslash survives. Two backslashes followed by n still end as
// a line feed: the first is removed, then the second forms the pair with the n.
std::string DecodeStoryLineBreaks(std::string_view text) {
    std::string out(text);
    size_t at = 0;
    while ((at = out.find('\\', at)) != std::string::npos) {
        if (at + 1 == out.size()) {
            out.erase(at);
        } else if (out[at + 1] == 'n') {
            // Two characters become one, so the search resumes just behind the line feed.
            out.replace(at, 2, "\n");
            ++at;
        } else {
            // The character after the backslash stays; it may be a backslash
            // itself, which is then the next one handled.
            out.erase(at, 1);
        }
    }
    return out;
}

}  // namespace IGAME
