// The hand-written data files keep the rules of the INI dialect and of the
// readers that the game's own files depend on: line endings and lengths,
// comments, escapes, group names, key sets of the libraries and menus.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/support/pack_files.h"
#include "engine/core/ini_loader.h"
#include "engine/core/text_format.h"

namespace {

using ContentTest::DataDir;
using ContentTest::FilesUnder;
using ContentTest::ReadBytes;

// Splits at line feeds and drops them. Empty lines in the middle are kept, but a final line feed
// adds no empty line: "a\n\nb\n" gives "a", "" and "b". A carriage return would stay in its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed runs to the end of the text; start then passes the size
        // and the loop ends.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string Lower(std::string s) {
    // The parameter is unsigned because tolower is undefined for negative values, which a plain
    // char above 127 may be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

IniLoader Load(const std::string& relative) {
    return IniLoader::FromText(ReadBytes(DataDir() / relative));
}

TEST(DataFiles, UseLineFeedsShortLinesAndPlainText) {
    const auto files = FilesUnder(DataDir());
    // With no files found the loop below would check nothing and the test would pass.
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::string text = ReadBytes(DataDir() / file);
        SCOPED_TRACE(file.string());
        EXPECT_EQ(text.find('\r'), std::string::npos);
        // An assertion, because back() must not be called on an empty string. It ends the whole
        // test, so later files are not looked at.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        for (const std::string& line : Lines(text)) {
            // The line feed is already gone here, so 1023 characters is the longest line that
            // passes.
            EXPECT_LT(line.size(), 1024u);
            // Allows the codes 32 to 126; a tab or any byte of a multi-byte character fails.
            for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c < 127) << line;
        }
    }
}

// A ';' ends the line's content, a backslash before two hex digits is a
// byte, a leading quote runs over lines: none of that may hit a value.
TEST(DataFiles, IniValuesSurviveCommentsEscapesAndQuotes) {
    for (const auto& file : FilesUnder(DataDir(), ".ini")) {
        SCOPED_TRACE(file.string());
        // Filled anew for each file, so two files may use the same group name.
        std::map<std::string, std::string> groups;
        for (const std::string& line : Lines(ReadBytes(DataDir() / file))) {
            if (line.empty() || line[0] == ';') continue;
            // Whole-line comments were skipped above, so a ';' found here stands behind other
            // content and would cut it off.
            EXPECT_EQ(line.find(';'), std::string::npos) << line;
            if (line[0] == '[') {
                // For "[Terrain]" the bracket is found at 8, and seven characters from position 1
                // give "Terrain".
                const std::string name = line.substr(1, line.find(']') - 1);
                // The key is in lower case, so [Main] and [MAIN] in one file count as the same
                // group.
                EXPECT_TRUE(groups.emplace(Lower(name), name).second) << "group again: " << name;
                continue;
            }
            const size_t eq = line.find('=');
            // Must stop here: without a '=' the position plus one wraps to 0 and the whole line
            // would be taken for the value.
            ASSERT_NE(eq, std::string::npos) << line;
            const std::string value = line.substr(eq + 1);
            EXPECT_TRUE(value.empty() || value[0] != '"') << line;
            // Only \n and a doubled backslash are allowed. The extra step at the end jumps over
            // the second character of the pair, so the second backslash of a double is not read as
            // the start of a new escape. A backslash at the very end is paired with '\0' and
            // fails.
            for (size_t i = 0; i < value.size(); ++i) {
                if (value[i] != '\\') continue;
                const char next = i + 1 < value.size() ? value[i + 1] : '\0';
                EXPECT_TRUE(next == 'n' || next == '\\') << line;
                ++i;
            }
            const std::string lower = Lower(value);
            // Booleans must be written in lower case: "True" becomes "true" in the copy, which
            // then differs from the value.
            if (lower == "true" || lower == "false") {
                EXPECT_EQ(value, lower) << line;
            }
        }
    }
}

TEST(DataFiles, MissionFolderHoldsOnlyMissions) {
    for (const auto& file : FilesUnder(DataDir() / "Missions")) {
        const std::string name = file.string();
        EXPECT_EQ(name.substr(name.size() - 4), ".ini") << name;
        // The list of missions lies in the same folder but is no mission, so it needs no goal.
        if (name == "Missions.ini") continue;
        const IniLoader ini = Load("Missions/" + name);
        EXPECT_NE(ini.GetValue("MainGoal", "GoalType"), nullptr) << name;
    }
}

// Fields without defaults keep the previous group's value in the readers,
// so every group gives them.
TEST(DataFiles, LibraryGroupsGiveEveryKeyWithoutDefault) {
    // Keys by file. Groups are looked up by index below, so the check doesn't depend on what the
    // groups are called.
    const std::map<std::string, std::vector<const char*>> required = {
        {"Libs/Tanks.ini",
         {"ID", "Size", "HitPoints", "BurstDelay", "BurstDisplacementX", "BurstDisplacementY",
          "BurstDisplacementZ", "Model", "ExplodeSound"}},
        {"Libs/Projectiles.ini",
         {"ID", "TrailPFX", "LaunchSpeed", "ShotDelay", "SplitDist", "HitPFXSpread",
          "LaunchSound"}},
        {"Libs/ParticleEffects.ini", {"ID", "Texture"}},
        {"Libs/Decals.ini", {"ID", "CenterX", "CenterZ", "Texture"}},
    };
    for (const auto& [file, keys] : required) {
        const IniLoader ini = Load(file);
        // A file without groups would otherwise pass unchecked.
        ASSERT_GT(ini.GetGroupCount(), 0) << file;
        for (int32_t g = 0; g < ini.GetGroupCount(); ++g)
            for (const char* key : keys)
                EXPECT_NE(ini.GetValue(g, key), nullptr)
                    << file << " [" << ini.GetGroupName(g) << "] " << key;
    }
}

TEST(DataFiles, UnitTypesAreConsistent) {
    const IniLoader ini = Load("Libs/Tanks.ini");
    int highest = -1;
    std::set<int> ids;
    for (int32_t g = 0; g < ini.GetGroupCount(); ++g) {
        const int id = std::atoi(ini.GetValue(g, "ID"));
        highest = std::max(highest, id);
        EXPECT_TRUE(ids.insert(id).second) << "ID again: " << id;
        // A missing key gives the fallback, and a value other than "true", in any case, gives
        // false. The fallbacks decide what a group must spell out: a type that can't move needs
        // its CanMove line, since leaving it out means true.
        auto flag = [&](const char* key, bool fallback) {
            const char* v = ini.GetValue(g, key);
            return v ? I3D::EqualsNoCase(v, "true") : fallback;
        };
        SCOPED_TRACE(ini.GetGroupName(g));
        // A building's hull would turn toward its targets.
        if (!flag("CanMove", true)) {
            // Compared as text, so "0.0" fails, and so does a missing key.
            EXPECT_STREQ(ini.GetValue(g, "MaxTurnSpeed"), "0");
        }
        // Without a turret model nothing aims; such a type must not shoot.
        if (!ini.GetValue(g, "TurretModel")) {
            // CanShoot falls back to true, so a type without a turret model has to switch it off
            // explicitly.
            EXPECT_FALSE(flag("CanShoot", true));
        }
        if (ini.GetValue(g, "TurretModel")) {
            // HasTurret falls back to false, so giving a model alone is not enough.
            EXPECT_TRUE(flag("HasTurret", false));
        }
    }
    // The order 3500, 0, 500 passes, while 0, 500, 3500 fails, because group 0 must hold the
    // largest ID.
    EXPECT_EQ(std::atoi(ini.GetValue(0, "ID")), highest) << "the highest ID comes first";
    for (int id : {0, 500, 3000, 3500}) EXPECT_TRUE(ids.count(id)) << "airfield type " << id;
}

TEST(DataFiles, MenusUseTheirExactKeysAndResolveSubmenus) {
    const std::set<std::string> properties{"CloseOnClick", "CommandOnClick", "Columns", "Rows",
                                           "PosX",         "PosY",           "SizeX",   "SizeY",
                                           "SpacingX",     "SpacingY"};
    const std::set<std::string> entries{"Text",           "FontSize",     "Type",  "CommandOnClick",
                                        "SubmenuOnClick", "CloseOnClick", "Center"};
    // The only menus whose texts may begin with '<'.
    const std::set<std::string> withData{"MainGame.ini", "Orders.ini"};
    for (const auto& file : FilesUnder(DataDir() / "Menus", ".ini")) {
        SCOPED_TRACE(file.string());
        const IniLoader ini = Load("Menus/" + file.string());
        for (int32_t g = 0; g < ini.GetGroupCount(); ++g) {
            // The group name is compared without regard to case, but key names are looked up in
            // the sets exactly, so "Posx" fails where "PosX" passes.
            const bool props = I3D::EqualsNoCase(ini.GetGroupName(g), "Properties");
            for (int32_t k = 0; k < ini.GetKeyCount(g); ++k)
                EXPECT_TRUE((props ? properties : entries).count(ini.GetKeyName(g, k)))
                    << ini.GetGroupName(g) << " " << ini.GetKeyName(g, k);
            // The checks below are for entries; the Properties group needs neither Type nor
            // Center.
            if (props) continue;
            EXPECT_NE(ini.GetValue(g, "Type"), nullptr) << ini.GetGroupName(g);
            EXPECT_NE(ini.GetValue(g, "Center"), nullptr) << ini.GetGroupName(g);
            if (const char* sub = ini.GetValue(g, "SubmenuOnClick")) {
                EXPECT_TRUE(std::filesystem::exists(DataDir() / "Menus" / sub)) << sub;
            }
            if (const char* text = ini.GetValue(g, "Text"); text && text[0] == '<') {
                EXPECT_TRUE(withData.count(file.string())) << text;
            }
        }
    }
    const IniLoader orders = Load("Menus/Orders.ini");
    EXPECT_STREQ(orders.GetValue("Properties", "CloseOnClick"), "true");
    // The "<orders>" entry has to be the last group of the file, so new entries go before it.
    EXPECT_STREQ(orders.GetValue(orders.GetGroupCount() - 1, "Text"), "<orders>");
}

TEST(DataFiles, CreditsFitTheScreen) {
    // Counts the characters without the line feed; 38 still passes.
    for (const std::string& line : Lines(ReadBytes(DataDir() / "Libs" / "Credits.txt")))
        EXPECT_LE(line.size(), 38u) << line;
}

TEST(DataFiles, TerrainTextureResolvesThroughTheOptions) {
    const IniLoader ini = Load("Textures/Textures.ini");
    ASSERT_NE(ini.GetValue("Terrain", "File"), nullptr);
    // The literal holds a single backslash. In the file it has to be doubled, because the escape
    // test above rejects a backslash before 'D'.
    EXPECT_STREQ(ini.GetValue("Terrain", "File"), "Textures\\Desert.bmp");
}

}  // namespace
