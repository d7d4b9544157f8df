// Failures that end the game: each reaches the fatal report with its text,
// one line in "Error.txt" and the crash dialog, and never a crash.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/platform/d3d/d3d_faults.h"
#include "game/app/game_entry.h"
#include "game/app/support/game_driver.h"
#include "game/app/support/test_mission.h"

namespace {

using KorvexTest::GameDriver;

// Meant to be appended to a mission's text; the leading newline keeps the section header on a line
// of its own. The unit library has no type 77, so creating this tank fails.
constexpr const char* kUnknownUnit =
    "\n[Odd]\nGroupType=Object\nObjectType=Tank\nType=77\nOwner=2\nx=5\nz=5\n";

// Prepares the folder, starts the game and the PA campaign, plays a few
// frames; what fails there goes through the entry function's report.
struct BrokenData {
    const char* what;
    // Runs after the good test missions are installed and before the game starts, so it can
    // overwrite or remove files the game is about to read.
    std::function<void(GameDriver&)> breakIt;
    // Passed on to the driver's options; only the missing ground texture needs the world drawn to
    // be noticed.
    bool drawnWorld;
    // Only the beginning of the expected line, so a row may leave out the part of the text it does
    // not pin down.
    const char* logLine;  // "" when the game plays on
};

TEST(GameFatal, BrokenDataEndsThroughTheReport) {
    const BrokenData cases[] = {
        {"no unit library", [](GameDriver& d) { d.RemoveFile("Libs/Tanks.ini"); }, false,
         "Unhandled Exception (char *): IniLoader::IniLoader: couldn't open file Libs\\Tanks.ini"},
        {"unknown unit type",
         [](GameDriver& d) {
             d.WriteFile("Missions/tm01.ini", KorvexTest::TestMissionText("", true, kUnknownUnit));
         },
         false, "Unhandled Exception (char *): Tank::Create#loading models"},
        {"missing cursor", [](GameDriver& d) { d.RemoveFile("Textures/cursor_move.bmp"); }, false,
         "Unhandled Exception (char *): TextureManager::Load: Couldn't open texture file: "
         "Textures\\cursor_move.bmp"},
        {"missing ground texture", [](GameDriver& d) { d.RemoveFile("Textures/Grass.bmp"); }, true,
         "Unhandled Exception (char *): "},
        {"no such next mission",
         [](GameDriver& d) {
             d.WriteFile("Missions/Missions.ini",
                         "[Game]\nFirstMissionPA=nowhere.ini\nFirstMissionIS=tm01.ini\n");
         },
         false,
         "Unhandled Exception (char *): MissionLib::GetMissionNum: Mission not found: "
         "nowhere.ini"},
        // Goal references that name nothing never fire; the mission plays on.
        {"broken goal references",
         [](GameDriver& d) {
             // Ev waits for a trigger that does not exist, and Odd for the goal Bad, whose
             // parameter names nothing. So neither MissionComplete nor the unknown command is
             // carried out, and the mission is still running at the end.
             d.WriteFile("Missions/tm01.ini",
                         KorvexTest::TestMissionText(
                             "", true,
                             "\n[Bad]\nGroupType=Goal\nGoalType=and\nParam1=Nothing\n"
                             "[Ev]\nGroupType=Event\nTrigger=Nope\nAction=MissionComplete\n"
                             "[Odd]\nGroupType=Event\nTrigger=Bad\nAction=NoSuchCommand\n"));
         },
         false, ""},
    };
    for (const BrokenData& c : cases) {
        GameDriver::Options options = KorvexTest::TestMissionOptions();
        options.drawnWorld = c.drawnWorld;
        GameDriver driver(options);
        KorvexTest::InstallTestMissions(driver);
        c.breakIt(driver);
        // Stays 0 when nothing is thrown, which is what the row that plays on expects.
        int result = 0;
        try {
            driver.Start();
            driver.Command("NewGamePA");
            driver.PlayFor(3.0f);
        } catch (...) {
            // The exception has to be fetched inside the handler; after it std::current_exception
            // would return null.
            result = KX::ReportFatal(driver.game(), std::current_exception());
        }
        const std::string log = driver.ReadFile("Error.txt");
        if (*c.logLine) {
            EXPECT_EQ(result, -1) << c.what;
            // rfind with position 0 looks only at the start of the log, so a result of 0 means the
            // log begins with the expected text.
            EXPECT_EQ(log.rfind(c.logLine, 0), 0u) << c.what << ": " << log;
            // The first newline must be the last character: "boom\n" has size 5 and its newline at
            // 4. An empty log would pass this too, as both sides wrap to the same value, so the
            // check above is needed with it.
            EXPECT_EQ(log.find('\n'), log.size() - 1) << c.what << ": one line";
        } else {
            EXPECT_EQ(result, 0) << c.what;
            EXPECT_EQ(log, "") << c.what;
            EXPECT_EQ(driver.game().State(), KX::Game::kMissionRunning) << c.what;
        }
    }
}

// Without a device nothing can be drawn: the start ends at once, through
// the window's own report when there is no Direct3D at all.
TEST(GameFatal, StartWithoutADevice) {
    // These rows go through RunGame rather than Start, so the entry function catches and reports
    // the failure itself.
    struct Case {
        const char* what;
        std::function<void()> fault;
        const char* logLine;
    };
    // Setting all bits makes every device behaviour fail, so no fallback to another one can
    // succeed. The second row expects a different prefix because the window writes that line.
    const Case cases[] = {
        {"no device", [] { I3D::D3DTestFaults().failingBehaviours = ~DWORD(0); },
         "Unhandled Exception (char *): DWCreateDirect3D: Can't create device"},
        {"no Direct3D", [] { I3D::D3DTestFaults().createReturnsNull = true; }, "D3D: D3D Window: "},
    };
    for (const Case& c : cases) {
        GameDriver::Options options = KorvexTest::TestMissionOptions();
        GameDriver driver(options);
        // The faults are shared by the whole process: they are cleared here so that only this
        // row's fault is in force, and again after the run so that none reaches the next row or
        // test.
        I3D::ClearD3DTestFaults();
        c.fault();
        const int result = KX::RunGame(driver.game(), SW_SHOWNORMAL);
        I3D::ClearD3DTestFaults();
        const std::string log = driver.ReadFile("Error.txt");
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_EQ(log.rfind(c.logLine, 0), 0u) << c.what << ": " << log;
        EXPECT_EQ(log.find('\n'), log.size() - 1) << c.what << ": one line";
    }
}

TEST(GameFatal, TheReportLeavesFullScreenFirst) {
    GameDriver driver(KorvexTest::TestMissionOptions());
    KorvexTest::InstallTestMissions(driver);
    driver.Start();
    driver.Command("ToggleFullscreen");
    // The switch is carried out by the next frame; without it the window would not be in full
    // screen yet and the report would have nothing to leave.
    driver.Frame();
    ASSERT_EQ(driver.game().Window().GetAppliedSettings().mode, SW_SHOWMAXIMIZED);
    const int result =
        KX::ReportFatal(driver.game(), std::make_exception_ptr(IEX::TextException("boom")));
    EXPECT_EQ(result, -1);
    EXPECT_NE(driver.game().Window().GetAppliedSettings().mode, SW_SHOWMAXIMIZED);
    EXPECT_EQ(driver.ReadFile("Error.txt"), "Unhandled Exception (char *): boom\n");
}

TEST(GameFatal, ACleanRunLeavesTheErrorLogEmpty) {
    GameDriver driver(KorvexTest::TestMissionOptions());
    KorvexTest::InstallTestMissions(driver);
    // With an old line in the log, the test shows that a run empties the file, not merely that it
    // adds nothing.
    driver.WriteFile("Error.txt", "from an earlier run\n");
    driver.game().Commands().Command("Quit");  // the quit message waits for the loop
    EXPECT_EQ(KX::RunGame(driver.game(), SW_SHOWNORMAL), 0);
    EXPECT_EQ(driver.ReadFile("Error.txt"), "");
}

}  // namespace
