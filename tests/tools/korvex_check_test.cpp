/*
 * Tests the data checker on small folders written for each case and on the run folder.
 * WriteCleanData makes a folder without findings; tests then overwrite some of its files with
 * known faults and compare the lines reported. Where the checker program is available, RunChecker
 * runs it through the shell, and its exit status and output are tested too.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <string>
#include <vector>

#include "game/missions/support/scratch_folder.h"
#include "tools/check/data_checker.h"

namespace KXCHECK {
namespace {

// A 2 x 2 24-bit bitmap.
std::string TinyBitmap() {
    // 14 bytes of file header, 40 of info header, then the pixels: a row of 2 pixels takes 6 bytes
    // and is padded to 8, so two rows take 16.
    std::string b(54 + 16, '\0');
    // Lowest byte first, as the format stores numbers: the file size 70 becomes 70, 0, 0, 0.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    // The pixels start at byte 54, behind the 40-byte info header with width 2 and height 2. Its
    // compression field stays 0, which means plain pixels.
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    b[26] = 1;
    b[28] = 24;
    return b;
}

// A short 16-bit mono sound.
std::string TinyWave() {
    // The four dots fill the RIFF size field; put then appends numbers lowest byte first.
    std::string w = "RIFF....WAVEfmt ";
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) w += char(v >> (8 * i));
    };
    // The fmt chunk of 16 bytes: PCM, one channel, 22050 samples a second, 22050 x 2 = 44100 bytes
    // a second, 2 bytes a frame, 16 bits a sample.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(22050, 4);
    put(44100, 4);
    put(2, 2);
    put(16, 2);
    w += "data";
    // 100 silent samples of 2 bytes, about 4.5 ms.
    put(200, 4);
    w += std::string(200, '\0');
    return w;
}

constexpr const char* kTriangleModel =
    "[Vertices]\n0=0,0,0,0,0\n1=1,0,0,0,0\n2=0,1,0,0,0\n"
    "[Triangles]\n0=0,1,2\n";

// A small data folder in which every reference resolves.
void WriteCleanData(const korvex_test::ScratchFolder& f) {
    // The files depend on each other by number and name: unit 1 fires projectile 0, whose effects
    // 1 and 2 are Fire and Smoke, and projectile 1 splits into projectile 0. An ID changed in one
    // place only breaks the tests that expect no findings.
    f.Write("Models/t.kxm", kTriangleModel);
    f.Write("Models/b.kxm", kTriangleModel);
    f.Write("Textures/fire.bmp", TinyBitmap());
    f.Write("Textures/crater.bmp", TinyBitmap());
    f.Write("Textures/Textures.ini", "[Terrain]\nFile=Textures\\\\fire.bmp\n");
    f.Write("Music/Song 2.wav", TinyWave());
    f.Write("Libs/Tanks.ini",
            "[Tank]\nID=1\nProjectile=0\nDust=true\nDustPFX=2\nModel=t.kxm\n"
            "[Bunker]\nID=2\nProjectile=1\nModel=b.kxm\n");
    f.Write("Libs/Projectiles.ini",
            "[Shell]\nID=0\nHitPFX=1\nGroundHitPFX=2\nTrail=true\nTrailPFX=2\n"
            "[Cluster]\nID=1\nSplit=true\nSplitID=0\nSplitPFX=1\n");
    f.Write("Libs/ParticleEffects.ini", "[Fire]\nID=1\nTexture=fire.bmp\n[Smoke]\nID=2\n");
    f.Write("Libs/Decals.ini", "[Crater]\nTexture=crater.bmp\n");
    f.Write("Missions/Missions.ini", "[Game]\nFirstMissionPA=pa1.ini\nFirstMissionIS=is1.ini\n");
    // killfoe, foe and mainstory differ in case from the groups they name, and the clean result
    // shows that the checker accepts this. Trigger and a story item's Next are spelled exactly,
    // because those must match to the letter.
    f.Write("Missions/pa1.ini",
            "[Properties]\nSide=Palestine\nNext=is1.ini\n"
            "[Hero]\nGroupType=Object\nObjectType=Tank\nType=1\nOwner=2\n"
            "[Foe]\nGroupType=Object\nObjectType=Tank\nType=2\nOwner=1\n"
            "[Hole]\nGroupType=Decal\nid=0\n"
            "[MainGoal]\nGroupType=Goal\nGoalType=and\nParam1=killfoe\nParam2=Intro\n"
            "[KillFoe]\nGroupType=Goal\nGoalType=destroy\nObject=foe\n"
            "[Intro]\nGroupType=Goal\nGoalType=story\nObject=mainstory\n"
            "[Lost]\nGroupType=Goal\nGoalType=destroy\nObject=Hero\n"
            "[Win]\nGroupType=Event\nTrigger=MainGoal\nAction=MissionComplete\n"
            "[Fail]\nGroupType=Event\nTrigger=Lost\nAction=missionfailed\n"
            "[MainStory]\nGroupType=StoryItem\nNext=Second\n[Second]\nGroupType=StoryItem\n");
    f.Write("Missions/is1.ini", "[MainGoal]\nGroupType=Goal\nGoalType=true\n");
}

// Text lines let a failed comparison print what was found.
std::vector<std::string> Lines(const std::vector<Finding>& findings) {
    std::vector<std::string> lines;
    for (const Finding& f : findings) lines.push_back(f.Line());
    return lines;
}

TEST(KorvexCheckTest, ACleanFolderHasNoFindings) {
    korvex_test::ScratchFolder f;
    WriteCleanData(f);
    EXPECT_EQ(Lines(CheckDataFolder(f.Str())), std::vector<std::string>{});
    // The check must not leave a tlib.txt behind in the folder either.
    EXPECT_FALSE(f.Exists("tlib.txt"));
}

TEST(KorvexCheckTest, FindsEveryKindOfBrokenReference) {
    korvex_test::ScratchFolder f;
    WriteCleanData(f);
    // Projectile 7 and effect 9 do not exist. Unit 3 exists but has no Model, which is reported at
    // the mission that places it, not for this file.
    f.Write("Libs/Tanks.ini",
            "[Tank]\nID=1\nProjectile=7\nDust=true\nDustPFX=9\nModel=t.kxm\n"
            "[Bunker]\nID=2\nProjectile=1\nModel=b.kxm\n[Shell]\nID=3\nProjectile=0\n");
    // GroundHitPFX 2 and SplitPFX 1 still resolve and give no line.
    f.Write("Libs/Projectiles.ini",
            "[Shell]\nID=0\nHitPFX=5\nGroundHitPFX=2\nTrail=true\nTrailPFX=6\n"
            "[Cluster]\nID=1\nSplit=true\nSplitID=4\nSplitPFX=1\n");
    f.Write("Missions/Missions.ini", "[Game]\nFirstMissionPA=pa1.ini\nFirstMissionIS=is2.ini\n");
    // MainGoal has Ring as a parameter and Ring has MainGoal, so both are reported as containing
    // themselves. Trigger maingoal fails on its case alone.
    f.Write("Missions/pa1.ini",
            "[Properties]\nNext=pa2.ini\n"
            "[Hero]\nGroupType=Object\nObjectType=Tank\nType=42\n"
            "[Husk]\nGroupType=Object\nObjectType=tank\nType=3\n"
            "[Hole]\nGroupType=Decal\nid=3\n"
            "[MainGoal]\nGroupType=Goal\nGoalType=and\nParam1=Nowhere\nParam2=Ring\n"
            "[Ring]\nGroupType=Goal\nGoalType=or\nParam1=MainGoal\n"
            "[KillFoe]\nGroupType=Goal\nGoalType=destroy\nObject=Ghost\n"
            "[Win]\nGroupType=Event\nTrigger=maingoal\nAction=MissionComplete\n"
            "[Odd]\nGroupType=Event\nTrigger=KillFoe\nAction=Celebrate\n"
            "[MainStory]\nGroupType=StoryItem\nNext=second\n");
    // With no main goal the mission cannot be loaded, and that line heads the list.
    f.Write("Missions/is1.ini", "[Properties]\nName=broken\n");
    // The whole list is compared, so the order of the findings counts as well as their text.
    EXPECT_EQ(Lines(CheckDataFolder(f.Str())),
              (std::vector<std::string>{
                  "Missions\\is1.ini: cannot be loaded: MissionLib::Create: Mission has no main "
                  "goal: Missions\\is1.ini",
                  "Libs\\Tanks.ini: [Tank] Projectile 7 names no type in Libs\\Projectiles.ini",
                  "Libs\\Tanks.ini: [Tank] DustPFX 9 names no type in Libs\\ParticleEffects.ini",
                  "Libs\\Projectiles.ini: [Shell] HitPFX 5 names no type in "
                  "Libs\\ParticleEffects.ini",
                  "Libs\\Projectiles.ini: [Shell] TrailPFX 6 names no type in "
                  "Libs\\ParticleEffects.ini",
                  "Libs\\Projectiles.ini: [Cluster] SplitID 4 names no type in "
                  "Libs\\Projectiles.ini",
                  "Missions\\Missions.ini: [Game] FirstMissionIS is2.ini names no mission file",
                  "Missions\\pa1.ini: [Properties] Next pa2.ini names no mission file",
                  "Missions\\pa1.ini: [Hero] Type 42 names no unit type in Libs\\Tanks.ini",
                  "Missions\\pa1.ini: [Husk] Type 3 has no Model in Libs\\Tanks.ini, so it "
                  "cannot be placed",
                  "Missions\\pa1.ini: [Hole] id 3 names no entry of Libs\\Decals.ini (it has 1)",
                  "Missions\\pa1.ini: [MainGoal] parameter Nowhere names no goal",
                  "Missions\\pa1.ini: [KillFoe] Object Ghost names no unit of the mission",
                  "Missions\\pa1.ini: [MainGoal] goal contains itself through its parameters",
                  "Missions\\pa1.ini: [Ring] goal contains itself through its parameters",
                  "Missions\\pa1.ini: [Win] Trigger maingoal names no goal (names must match "
                  "exactly)",
                  "Missions\\pa1.ini: [Odd] Action Celebrate is no command",
                  "Missions\\pa1.ini: [MainStory] Next second names no story item (names must "
                  "match exactly)",
              }));
}

TEST(KorvexCheckTest, MissingFilesAreReportedNotFatal) {
    korvex_test::ScratchFolder f;
    std::vector<std::string> lines = Lines(CheckDataFolder(f.Str()));
    // Ends the test on any other count, since the checks below index up to 6.
    ASSERT_EQ(lines.size(), 7u);
    // rfind from position 0 can match only at the start, so the text after "couldn't open file" is
    // left free.
    EXPECT_EQ(lines[0].rfind("Libs\\Tanks.ini: cannot be loaded: IniLoader::IniLoader: "
                             "couldn't open file ",
                             0),
              0u);
    EXPECT_EQ(lines[4].rfind("Missions\\Missions.ini: cannot be loaded:", 0), 0u);
    EXPECT_EQ(lines[5], "Textures\\Textures.ini: no such file (every texture request reads it)");
    EXPECT_EQ(lines[6], "Music\\Song 2.wav: no such file (every mission start plays it)");
}

// The run folder: the hand-written data with the generated models,
// textures, sounds and music they name.
TEST(KorvexCheckTest, TheShippedDataIsClean) {
    std::vector<std::string> lines = Lines(CheckDataFolder(KORVEX_RUN_DIR));
    // Joined so that a failure prints every finding at once.
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_TRUE(lines.empty()) << all;
}

#ifdef KORVEX_CHECK_PROGRAM
// The program itself: usage as content designers run it.
int RunChecker(const std::string& args, std::string& output) {
    // The shell runs this: the program's path is quoted here, but args go in as written, so a
    // caller quotes its own paths. 2>&1 adds the error output to what is read.
    std::string command = std::string("'") + KORVEX_CHECK_PROGRAM + "' " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = pclose(pipe);
    // pclose gives a wait status, not the exit code. A program ended by a signal gives -1, which
    // none of the tests expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KorvexCheckProgramTest, ExitStatusSaysWhetherTheDataIsClean) {
    korvex_test::ScratchFolder f;
    WriteCleanData(f);
    std::string out;
    EXPECT_EQ(RunChecker("'" + f.Str() + "'", out), 0) << out;

    // One fault only: no goal is called Main, while Quit passes as a command. That makes the "1
    // problem" looked for below.
    f.Write("Missions/is1.ini",
            "[MainGoal]\nGroupType=Goal\nGoalType=true\n[Go]\nGroupType=Event\nTrigger=Main\n"
            "Action=Quit\n");
    // RunChecker appends, so the earlier output has to go before the next search.
    out.clear();
    EXPECT_EQ(RunChecker("'" + f.Str() + "'", out), 1);
    EXPECT_NE(out.find("Missions\\is1.ini: [Go] Trigger Main names no goal"), std::string::npos)
        << out;

    // Without an argument it checks the current folder.
    korvex_test::WorkingDirectory cwd(f.Path());
    out.clear();
    EXPECT_EQ(RunChecker("", out), 1);
    EXPECT_NE(out.find("1 problem in ."), std::string::npos) << out;
    // Two arguments give a status of their own, apart from 0 for no findings and 1 for some.
    EXPECT_EQ(RunChecker("a b", out), 2);
}
#endif

}  // namespace
}  // namespace KXCHECK
