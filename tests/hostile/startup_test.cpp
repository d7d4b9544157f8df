// The start-up files broken one at a time, on the game's own start: the
// whole game (window, device, music, menus, fonts, cursors, icon) from a
// folder linked to the run folder, then the PA campaign and the credits.
// What fails goes through the entry function's fatal report; what is only
// odd plays on. korvex-check names the text files it reads.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/app/game_entry.h"
#include "game/app/support/game_driver.h"
#include "tools/check/data_checker.h"

namespace {

using KorvexTest::GameDriver;

std::string Garbage(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += char((i * 7919 + 13) % 256);
    return bytes;
}

struct StartupCase {
    const char* name;
    std::function<void(GameDriver&)> breakIt;
    const char* checker;  // part of a korvex-check line; null: not a file it reads
    const char* logLine;  // start of the fatal report's line; "" when the game plays on
};

TEST(HostileStartup, BrokenStartupFilesEndThroughTheReportOrPlayOn) {
    const StartupCase cases[] = {
        {"binary main menu",
         [](GameDriver& d) { d.WriteFile("Menus/MainMenu.ini", Garbage(3000)); },
         // The menu reader finds no entries: an empty menu (the checker says why).
         "Menus\\MainMenu.ini: holds binary data", ""},
        {"missing font sheet", [](GameDriver& d) { d.RemoveFile("Textures/TypeB1_white.bmp"); },
         nullptr,
         "Unhandled Exception (char *): TextureManager::Load: Couldn't open texture file: "
         "Textures\\TypeB1_white.bmp"},
        {"icon of random bytes", [](GameDriver& d) { d.WriteFile("Korvex.ico", Garbage(5000)); },
         nullptr, ""},
        {"binary credits", [](GameDriver& d) { d.WriteFile("Libs/Credits.txt", Garbage(70000)); },
         nullptr, ""},
    };
    for (const StartupCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameDriver::Options options;
        options.start = false;
        options.drawnWorld = false;
        GameDriver driver(options);
        c.breakIt(driver);
        if (c.checker) {
            std::string all;
            for (const KXCHECK::Finding& f : KXCHECK::CheckDataFolder(driver.Folder().string()))
                all += f.Line() + "\n";
            EXPECT_NE(all.find(c.checker), std::string::npos) << all;
        }
        int result = 0;
        try {
            driver.Start();
            driver.Frames(3);
            driver.Command("Credits");
            driver.Frames(20);
        } catch (...) {
            result = KX::ReportFatal(driver.game(), std::current_exception());
        }
        const std::string log = driver.ReadFile("Error.txt");
        if (*c.logLine) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(log.rfind(c.logLine, 0), 0u) << log;
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(log, "");
        }
    }
}

}  // namespace
