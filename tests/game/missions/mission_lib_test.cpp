/*
 * Checks how MissionLib::Create turns an index file and a folder of mission files into Mission
 * records, and how names are looked up afterwards. The fixture writes the files into a scratch
 * folder, Create reads them, and the tests compare the resulting records or the exact text of the
 * exception. Decal groups take their types from a separate DecalLibrary, which is therefore handed
 * over before Create runs.
 */
#include "game/missions/mission_lib.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/exceptions.h"
#include "game/missions/mission_groups.h"
#include "game/missions/support/scratch_folder.h"

namespace IGAME {
namespace {

// Most tests write no is1.ini. That does not disturb Create, because a campaign's file name is
// resolved only when GetMissionNum is asked for it.
constexpr const char* kIndex = "[Game]\nFirstMissionPA=pa1.ini\nFirstMissionIS=is1.ini\n";
// Create refuses a mission without this group, so nearly every test text includes it. It starts
// with its own header and can follow any finished group.
constexpr const char* kMainGoal = "[MainGoal]\nGroupType=Goal\nGoalType=true\n";

class MissionLibTest : public ::testing::Test {
  protected:
    MissionLibTest() {
        folder_.Write("Libs/Decals.ini", "[d0]\nTexture=zero.bmp\n[d1]\nTexture=one.bmp\n");
        lib_.SetDecalLibrary(&decals_);
    }
    void WriteIndex(const char* text = kIndex) { folder_.Write("Missions/Missions.ini", text); }
    void WriteMission(const std::string& name, const std::string& text) {
        folder_.Write("Missions/" + name, text);
    }
    void Create() { lib_.Create(Folder().c_str()); }
    std::string Folder() const { return folder_ / "Missions"; }
    // Creates a library over one mission file and returns it.
    const Mission& CreateOne(const std::string& text) {
        WriteIndex();
        WriteMission("pa1.ini", text);
        Create();
        // The mission is owned by lib_, so the reference is good only while lib_ keeps it.
        return *lib_.missions[lib_.GetMissionNum("pa1.ini")];
    }
    // Returning a text when nothing was thrown lets the caller's comparison fail with a readable
    // message.
    std::string CreateError() {
        try {
            Create();
        } catch (const IEX::TextException& e) {
            return e.Text();
        }
        return "no error";
    }

    // The order of these members matters: decals_ takes its path from folder_, and lib_, declared
    // last, is destroyed before the decal library it was given.
    korvex_test::ScratchFolder folder_;
    DecalLibrary decals_{folder_ / "Libs/Decals.ini"};
    MissionLib lib_;
};

TEST_F(MissionLibTest, ReadsTheCampaignsAndEveryMissionButTheIndex) {
    WriteIndex();
    WriteMission("pa1.ini", std::string("[Properties]\nNext=pa2.ini\n") + kMainGoal);
    // The upper-case extension must still count as a mission file, while notes.txt must not.
    WriteMission("is1.INI", kMainGoal);
    WriteMission("notes.txt", "not a mission");
    Create();
    EXPECT_STREQ(lib_.firstMissionPA.c_str(), "pa1.ini");
    EXPECT_STREQ(lib_.firstMissionIS.c_str(), "is1.ini");
    ASSERT_EQ(lib_.missions.Count(), 2);
    // This file was written second yet comes first, so positions do not follow the order of
    // writing.
    EXPECT_STREQ(lib_.missions[0]->fileName.c_str(), "is1.INI");
    EXPECT_EQ(lib_.GetMissionNum("pa1.ini"), 1);
    // A file renamed in another letter case is still the mission its
    // campaign names.
    EXPECT_EQ(lib_.GetMissionNum("is1.ini"), 0);
    // A Next naming no file fails only when the game asks for it.
    try {
        lib_.GetMissionNum(lib_.missions[1]->next.c_str());
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "MissionLib::GetMissionNum: Mission not found: pa2.ini");
    }
}

TEST_F(MissionLibTest, TheIndexIsNeverAMissionWhateverItsCase) {
    folder_.Write("Missions/MISSIONS.INI", kIndex);
    WriteMission("pa1.ini", kMainGoal);
    Create();
    // Taken for a mission, the index would raise the count to 2, or make Create throw for want of
    // a main goal.
    EXPECT_EQ(lib_.missions.Count(), 1);
    EXPECT_STREQ(lib_.firstMissionPA.c_str(), "pa1.ini");
}

TEST_F(MissionLibTest, MissingCampaignKeysGiveEmptyNames) {
    WriteIndex("[Game]\nFirstMissionPA=pa1.ini\n");
    WriteMission("pa1.ini", kMainGoal);
    Create();
    EXPECT_STREQ(lib_.firstMissionIS.c_str(), "");
    // An empty name is an error like any other unknown name; it does not fall back to the first
    // mission.
    EXPECT_THROW(lib_.GetMissionNum(lib_.firstMissionIS.c_str()), IEX::TextException);
}

TEST_F(MissionLibTest, Properties) {
    // The group name in small letters and ISRAEL in capitals check that both are matched without
    // regard to case. Orders keeps its backslash and n as two characters, unlike the Text of a
    // story item.
    const Mission& m =
        CreateOne(std::string("[properties]\nName=Dawn\nNext=pa2.ini\nNextID=4\nSeed=77\n"
                              "Orders=Hold\\nthe line\nSide=ISRAEL\nInitialCameraPosX=1.5\n"
                              "InitialCameraPosY=80\nInitialCameraAngleX=0.63\n") +
                  kMainGoal);
    EXPECT_STREQ(m.name.c_str(), "Dawn");
    EXPECT_STREQ(m.next.c_str(), "pa2.ini");
    EXPECT_STREQ(m.orders.c_str(), "Hold\\nthe line");
    EXPECT_EQ(m.nextId, 4);
    EXPECT_EQ(m.seed, 77);
    EXPECT_EQ(m.side, 1);
    EXPECT_EQ(m.initialCameraPos[0], 1.5f);
    EXPECT_EQ(m.initialCameraPos[1], 80.0f);
    EXPECT_EQ(m.initialCameraAngle[0], 0.63f);
}

TEST_F(MissionLibTest, SideWords) {
    struct Case {
        const char* properties;
        int32_t side;
    } cases[] = {{"Side=israel\n", 1}, {"Side=Palestine\n", 2}, {"Side=Mars\n", 2}, {"", 2}};
    for (const Case& c : cases) {
        // A new library for each case makes missions[0] the mission just written, not one read for
        // an earlier case.
        MissionLib lib;
        lib.SetDecalLibrary(&decals_);
        WriteIndex();
        WriteMission("pa1.ini", std::string("[Properties]\n") + c.properties + kMainGoal);
        lib.Create(Folder().c_str());
        EXPECT_EQ(lib.missions[0]->side, c.side) << c.properties;
    }
}

TEST_F(MissionLibTest, ObjectsTakeTheirKeysAndDefaults) {
    const Mission& m =
        CreateOne(std::string("[T1]\nGroupType=object\nObjectType=TANK\nType=5\nOwner=2\n"
                              "x=10\nz=-20.5\nAngle=1.57\nAI=1\nTargetX=3\nTargetZ=4\n"
                              "Target=Enemy\nHighlight=true\nUnknown=9\n"
                              "[Crate]\nGroupType=Object\nObjectType=Box\nMaxSpeed=5\n"
                              "Commandable=false\n"
                              "[Loose]\nType=3\n[Odd]\nGroupType=Teapot\n") +
                  kMainGoal);
    // Four groups look like objects but only two count: Loose has no GroupType and Odd has an
    // unknown one, and both are passed over without an error. Crate stays although its ObjectType
    // is unknown, with kind 0. The unknown key in T1 is ignored.
    ASSERT_EQ(m.objects.Count(), 2);
    const MissionObject& t = m.objects[0];
    EXPECT_STREQ(t.name.c_str(), "T1");
    EXPECT_EQ(t.kind, kMissionObjectTank);
    EXPECT_EQ(t.type, 5);
    EXPECT_EQ(t.owner, 2);
    EXPECT_EQ(t.x, 10.0f);
    EXPECT_EQ(t.z, -20.5f);
    EXPECT_EQ(t.angle, 1.57f);
    EXPECT_EQ(t.ai, 1);
    EXPECT_EQ(t.targetX, 3.0f);
    EXPECT_EQ(t.targetZ, 4.0f);
    EXPECT_STREQ(t.target.c_str(), "Enemy");
    // T1 gives no MaxSpeed and no Commandable, so this line and the next check the defaults.
    EXPECT_EQ(t.maxSpeed, 10000.0f);
    EXPECT_TRUE(t.commandable);
    EXPECT_TRUE(t.highlight);
    const MissionObject& crate = m.objects[1];
    EXPECT_EQ(crate.kind, 0);
    EXPECT_EQ(crate.maxSpeed, 5.0f);
    EXPECT_FALSE(crate.commandable);
    EXPECT_FALSE(crate.highlight);
}

TEST_F(MissionLibTest, WaysTerrainAirfieldsEventsAndDecals) {
    const Mission& m =
        CreateOne(std::string("[Road]\nGroupType=Way\nID=1\nPos1X=-100\nPos1Z=0\nPos2X=100\n"
                              "Pos2Z=50\n"
                              "[Lake]\nGroupType=TerrainDsc\nID=3\nPos1X=1\nPos1Z=2\nPos2X=3\n"
                              "Pos2Z=4\nPos3X=5\nPos3Z=6\n"
                              "[Field]\nGroupType=Airfield\nPosX=300\nPosZ=-200\n"
                              "[Win]\nGroupType=Event\nTrigger=MainGoal\n"
                              "Action=MissionComplete\n"
                              "[Ruin]\nGroupType=Decal\nPosX=5\nPosZ=6\nid=1\n"
                              "[Lost]\nGroupType=Decal\nid=99\n") +
                  kMainGoal);
    ASSERT_EQ(m.ways.Count(), 1);
    EXPECT_EQ(m.ways[0].id, 1);
    EXPECT_EQ(m.ways[0].pos1X, -100.0f);
    EXPECT_EQ(m.ways[0].pos2Z, 50.0f);
    EXPECT_STREQ(m.ways[0].name.c_str(), "Road");
    ASSERT_EQ(m.terrainDscs.Count(), 1);
    EXPECT_EQ(m.terrainDscs[0].id, 3);
    EXPECT_EQ(m.terrainDscs[0].pos3Z, 6.0f);
    ASSERT_EQ(m.airfields.Count(), 1);
    EXPECT_EQ(m.airfields[0]->posX, 300.0f);
    EXPECT_EQ(m.airfields[0]->owner, -1);
    EXPECT_EQ(m.airfields[0]->lastLaunch, -1000.0f);
    // The count has to be checked before the next line, because indexing the empty stock there
    // makes entries.
    EXPECT_EQ(m.airfields[0]->stock.Count(), 0);
    EXPECT_EQ(m.airfields[0]->stock[3].value, 200.0f);  // an entry made by growth
    ASSERT_EQ(m.events.Count(), 1);
    EXPECT_STREQ(m.events[0]->trigger.c_str(), "MainGoal");
    EXPECT_STREQ(m.events[0]->action.c_str(), "MissionComplete");
    ASSERT_EQ(m.decals.Count(), 2);
    EXPECT_EQ(m.decals[0]->posX, 5.0f);
    // The decal's id is a position in the decal library: id=1 picks the second group, d1, with
    // one.bmp.
    EXPECT_STREQ(m.decals[0]->type->texture.c_str(), "one.bmp");
    EXPECT_STREQ(m.decals[1]->type->texture.c_str(), "");  // no such entry
    // Binding the unknown id 99 must not have added entries to the shared library.
    EXPECT_EQ(decals_.Count(), 2);
}

TEST_F(MissionLibTest, GoalsResolveTheirParameters) {
    // MainGoal stands first and names goals defined after it, so parameters have to be resolved
    // once the later groups are read. The type words and the parameter names deliberately differ
    // in case from their definitions.
    const Mission& m = CreateOne(
        "[MainGoal]\nGroupType=Goal\nGoalType=AND\nParam1=killA\nParam3=killB\n"
        "[KillA]\nGroupType=Goal\nGoalType=destroy\nObject=A\nOwner=1\n"
        "[killB]\nGroupType=Goal\nGoalType=Time\nValue=30\n"
        "[Typo]\nGroupType=Goal\nGoalType=or\nParam1=nothing\n"
        "[Loop]\nGroupType=Goal\nGoalType=and\nParam1=loop\n"
        "[Area]\nGroupType=Goal\nGoalType=pos\nx1=-5\nx2=5\nz1=-6\nz2=6\n"
        "[MainGoalEnemy]\nGroupType=Goal\nGoalType=false\n");
    ASSERT_EQ(m.goals.Count(), 7);
    const MissionGoal* main = m.mainGoal;
    // The assertion ends the test here if the goal is missing, before the pointer is used below.
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->type, GoalAnd);
    // Param2 is missing, so Param3 is never read.
    ASSERT_EQ(main->params.Count(), 1);
    ASSERT_EQ(main->subGoals.Count(), 1);
    EXPECT_EQ(main->subGoals[0], m.goals[1]);  // names compare without regard to case
    EXPECT_EQ(m.goals[1]->type, GoalDestroy);
    EXPECT_EQ(m.goals[1]->owner, 1);
    EXPECT_STREQ(m.goals[1]->object.c_str(), "A");
    EXPECT_EQ(m.goals[2]->value, 30.0f);
    EXPECT_EQ(m.goals[2]->owner, -1);
    // Typo names a goal that does not exist. The name is dropped, leaving no sub-goal, and Create
    // does not fail.
    EXPECT_EQ(m.goals[3]->subGoals.Count(), 0);
    ASSERT_EQ(m.goals[4]->subGoals.Count(), 1);
    EXPECT_EQ(m.goals[4]->subGoals[0], m.goals[4]);  // kept; evaluation guards cycles
    EXPECT_EQ(m.goals[5]->x2, 5.0f);
    EXPECT_EQ(m.goals[5]->z1, -6.0f);
    EXPECT_EQ(m.mainGoalEnemy, m.goals[6]);
    EXPECT_EQ(m.mainGoalEnemy->type, GoalFalse);
    // Lookups by name are byte for byte.
    EXPECT_EQ(m.FindGoal("KillA"), m.goals[1]);
    EXPECT_EQ(m.FindGoal("killa"), nullptr);
}

TEST_F(MissionLibTest, StoryItems) {
    // Topic and Text have their line break marks decoded, NewsTicker does not. The last Text ends
    // in a single backslash, which is dropped, and Second has no Render key, so it shows the
    // default of true.
    const Mission& m =
        CreateOne(std::string("[MainStory]\nGroupType=StoryItem\nBumperID=5\nTickerStyle=1\n"
                              "Render=false\nNext=Second\nNewsTicker=Ticker\\nline\n"
                              "Topic=Top\\nic\nText=one\\ntwo\nTimeDelta=4.5\nCameraY=9\n"
                              "[Second]\nGroupType=StoryItem\nText=end\\\n") +
                  kMainGoal);
    ASSERT_EQ(m.storyItems.Count(), 2);
    const StoryItem& s = *m.storyItems[0];
    EXPECT_EQ(s.bumperId, 5);
    EXPECT_EQ(s.tickerStyle, 1);
    EXPECT_FALSE(s.render);
    EXPECT_STREQ(s.next.c_str(), "Second");
    EXPECT_STREQ(s.newsTicker.c_str(), "Ticker\\nline");  // taken unchanged
    EXPECT_STREQ(s.topic.c_str(), "Top\nic");
    EXPECT_STREQ(s.text.c_str(), "one\ntwo");
    EXPECT_EQ(s.timeDelta, 4.5f);
    EXPECT_EQ(s.camera[1], 9.0f);
    EXPECT_TRUE(m.storyItems[1]->render);
    EXPECT_STREQ(m.storyItems[1]->text.c_str(), "end");
    // The result is a position in storyItems, with -1 for no match. The comparison is exact, so
    // the small s in the next line finds nothing.
    EXPECT_EQ(m.FindStoryItem("Second"), 1);
    EXPECT_EQ(m.FindStoryItem("second"), -1);
}

// A backslash before n becomes a line break, and any other backslash disappears while the
// character after it stays. A doubled backslash is therefore no escape: from two backslashes and
// an n, the first is dropped and the second joins the n as a line break.
TEST(StoryLineBreaksTest, EveryBackslashIsHandled) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"one\\ntwo", "one\ntwo"}, {"end\\", "end"}, {"a\\qb", "aqb"},
                 {"\\\\n", "\n"},           {"\\\\\\", ""},   {"", ""},
                 {"\\n\\n", "\n\n"},        {"x\\\\y", "xy"}, {"plain", "plain"}};
    for (const Case& c : cases) EXPECT_EQ(DecodeStoryLineBreaks(c.in), c.out) << c.in;
}

TEST_F(MissionLibTest, ErrorsCarryTheirTexts) {
    WriteIndex();
    WriteMission("pa1.ini", "[Properties]\nName=x\n");
    // The expected path joins folder and file name with a backslash, whatever separator the folder
    // itself uses.
    EXPECT_EQ(CreateError(),
              "MissionLib::Create: Mission has no main goal: " + Folder() + "\\pa1.ini");

    MissionLib second;
    // The valid main goal is there so that the unknown goal type is the only error Create can
    // report.
    WriteMission("pa1.ini", std::string(kMainGoal) + "[G]\nGroupType=Goal\nGoalType=maybe\n");
    try {
        second.Create(Folder().c_str());
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "MissionLib::Create: no goal type found");
    }

    korvex_test::ScratchFolder empty;
    MissionLib none;
    try {
        // No Missions folder was made in this scratch folder, so the error is the one raised on
        // opening the index.
        none.Create((empty / "Missions").c_str());
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_EQ(std::string(e.Text()), "IniLoader::IniLoader: couldn't open file " +
                                             (empty / "Missions") + "\\Missions.ini");
    }
}

TEST_F(MissionLibTest, ImplausibleCoordinatesAreRefused) {
    // Each text puts one bad value into a different kind of group. A nan compares false with every
    // limit, so a plain "greater than" test would let it through; -2000000 shows that finite
    // values are bounded too. All groups are named W, so one expected message serves for all.
    const char* groups[] = {
        "[W]\nGroupType=Way\nPos1X=1e30\n",
        "[W]\nGroupType=TerrainDsc\nPos3Z=nan\n",
        "[W]\nGroupType=Airfield\nPosX=inf\n",
        "[W]\nGroupType=Object\nObjectType=Tank\nz=-2000000\n",
        "[W]\nGroupType=Decal\nPosZ=-inf\n",
    };
    for (const char* group : groups) {
        MissionLib lib;
        lib.SetDecalLibrary(&decals_);
        WriteIndex();
        WriteMission("pa1.ini", std::string(group) + kMainGoal);
        try {
            lib.Create(Folder().c_str());
            // Unlike FAIL, this does not leave the function, so the remaining groups are still
            // tried.
            ADD_FAILURE() << group;
        } catch (const IEX::TextException& e) {
            EXPECT_EQ(
                std::string(e.Text()),
                "MissionLib::Create: invalid coordinates in group W of " + Folder() + "\\pa1.ini");
        }
    }
}

TEST_F(MissionLibTest, LongTextsAreCut) {
    std::string longName(1017, 'n');
    const Mission& m = CreateOne("[Properties]\nName=" + longName + "\n" + kMainGoal);
    // A name of 1017 characters makes a line of 1022 with "Name=" in front, and it must come
    // through whole.
    EXPECT_EQ(m.name.size(), 1017u);
    // The quoted value runs over a line break and holds 900 + 1 + 900 = 1801 characters, well
    // above the 1023 allowed below. The index written by CreateOne is used again.
    std::string quoted = "[Properties]\nName=\"" + std::string(900, 'a') + "\n" +
                         std::string(900, 'b') + "\"\n" + kMainGoal;
    MissionLib lib;
    lib.SetDecalLibrary(&decals_);
    WriteMission("pa1.ini", quoted);
    lib.Create(Folder().c_str());
    EXPECT_LE(lib.missions[0]->name.size(), 1023u);
}

TEST_F(MissionLibTest, NamesDifferingOnlyInCasePreferTheExactFile) {
    WriteIndex();
    WriteMission("pa1.ini", std::string("[Properties]\nName=lower\n") + kMainGoal);
    WriteMission("PA1.INI", std::string("[Properties]\nName=upper\n") + kMainGoal);
    Create();
    // Both files must exist side by side, which needs a file system that tells letter case apart;
    // otherwise the second write would replace the first and the count would be 1.
    ASSERT_EQ(lib_.missions.Count(), 2);
    EXPECT_STREQ(lib_.missions[lib_.GetMissionNum("PA1.INI")]->name.c_str(), "upper");
    EXPECT_STREQ(lib_.missions[lib_.GetMissionNum("pa1.ini")]->name.c_str(), "lower");
    // This spelling matches neither file exactly, so the comparison without regard to case
    // decides, and it must settle on PA1.INI.
    EXPECT_STREQ(lib_.missions[lib_.GetMissionNum("Pa1.Ini")]->name.c_str(), "upper");
}

}  // namespace
}  // namespace IGAME
