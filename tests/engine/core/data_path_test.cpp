#include "engine/core/data_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log_file.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder made the working directory for the test's duration.
class DataFolder : public testing::Test {
  protected:
    void SetUp() override {
        root_ =
            fs::temp_directory_path() /
            ("korvex_data_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "Textures" / "Sub");
        fs::create_directories(root_ / "Missions");
        old_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(root_);
    }
    static void Write(const fs::path& p, const char* text) { std::ofstream(p) << text; }

    fs::path root_, old_;
};

}  // namespace

TEST_F(DataFolder, BackslashPathsResolveWithoutRegardToCase) {
    Write("Textures/Sub/Grass.bmp", "g");
    EXPECT_EQ(I3D::ResolveDataPath("Textures\\Sub\\Grass.bmp"), "Textures/Sub/Grass.bmp");
    EXPECT_EQ(I3D::ResolveDataPath("TEXTURES\\sub\\grass.BMP"), "Textures/Sub/Grass.bmp");
    EXPECT_TRUE(I3D::DataFileExists("textures\\SUB\\grass.bmp"));
    EXPECT_FALSE(I3D::DataFileExists("textures\\SUB\\missing.bmp"));
    // A missing name keeps the resolved folders and its own spelling.
    EXPECT_EQ(I3D::ResolveDataPath("textures\\New.bmp"), "Textures/New.bmp");
    auto content = I3D::ReadDataFile("Textures\\sub\\GRASS.bmp");
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(*content, "g");
    // A folder is not a file, as on the system the data was written for.
    EXPECT_EQ(I3D::OpenDataFile("Textures", "rb"), nullptr);
    EXPECT_FALSE(I3D::ReadDataFile("Textures").has_value());
}

TEST_F(DataFolder, WritingReusesAFileThatDiffersOnlyInCase) {
    Write("error.txt", "");
    IEX::AppendLogLine("Error.txt", "first");
    IEX::AppendLogLine("Error.txt", "second");
    EXPECT_FALSE(fs::exists(root_ / "Error.txt"));  // no second file beside error.txt
    EXPECT_EQ(*I3D::ReadDataFile("error.txt"), "first\nsecond\n");
    IEX::TruncateLog("ERROR.TXT");
    EXPECT_EQ(*I3D::ReadDataFile("error.txt"), "");
    IEX::AppendLogLine("NoSuchFolder\\x.txt", "ignored");  // never raises
}

TEST_F(DataFolder, ListingIsSortedAndFiltersBySuffix) {
    for (const char* name : {"b.ini", "A.INI", "Missions.ini", "c.txt", "a2.ini"})
        Write(fs::path("Missions") / name, "");
    fs::create_directories("Missions/dir.ini");
    auto names = I3D::ListDataFiles("missions", ".ini");
    EXPECT_EQ(names, (std::vector<std::string>{"A.INI", "a2.ini", "b.ini", "Missions.ini"}));
    EXPECT_TRUE(I3D::ListDataFiles("NoFolder", ".ini").empty());
}

TEST(DataPathConfinement, NamesFromDataStayInsideTheTree) {
    struct Case {
        const char* name;
        bool confined;
    };
    const Case cases[] = {{"Grass.bmp", true},  {"Sub\\Grass.bmp", true}, {"..\\secret", false},
                          {"a/../../b", false}, {"/etc/passwd", false},   {"\\root", false},
                          {"C:\\x.bmp", false}, {"a..b.bmp", true},       {"", true}};
    for (const Case& c : cases) EXPECT_EQ(I3D::IsConfinedDataPath(c.name), c.confined) << c.name;
    EXPECT_EQ(*I3D::JoinDataPath("Models", "tank.kxm"), "Models\\tank.kxm");
    EXPECT_FALSE(I3D::JoinDataPath("Models", "..\\..\\x").has_value());
}

// Names from data are joined to their folder and must never reach a file
// outside the game's folder, however many ".." they hold; code may still
// name absolute paths.
TEST_F(DataFolder, NamesClimbingOutOfTheFolderAreNeverOpened) {
    Write("Textures/Grass.bmp", "g");
    fs::create_directories(root_ / "inner");
    fs::current_path(root_ / "inner");  // root_/Textures is now outside the working folder
    const char* escaping[] = {"..\\Textures\\Grass.bmp", "Models\\..\\..\\Textures\\Grass.bmp",
                              "./../Textures/Grass.bmp", "a\\b\\..\\..\\..\\Textures\\Grass.bmp"};
    for (const char* name : escaping) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(I3D::LeavesWorkingFolder(name));
        EXPECT_EQ(I3D::OpenDataFile(name, "rb"), nullptr);
        EXPECT_FALSE(I3D::ReadDataFile(name).has_value());
        EXPECT_FALSE(I3D::DataFileExists(name));
    }
    EXPECT_TRUE(I3D::ListDataFiles("..\\Textures", ".bmp").empty());
    EXPECT_FALSE(I3D::LeavesWorkingFolder("Models\\..\\Sounds\\x.wav"));
    // Absolute names come from code (tools, tests), never from data.
    EXPECT_TRUE(I3D::ReadDataFile((root_ / "Textures" / "Grass.bmp").string()).has_value());
    // A library's name for an absolute or drive value stays below its folder.
    EXPECT_EQ(I3D::DataFileName("Models", "tank.kxm"), "Models\\tank.kxm");
    EXPECT_FALSE(I3D::LeavesWorkingFolder(I3D::DataFileName("Models", "/etc/passwd")));
    EXPECT_TRUE(I3D::LeavesWorkingFolder(I3D::DataFileName("Models", "..\\..\\etc\\passwd")));
    fs::current_path(root_);
}
