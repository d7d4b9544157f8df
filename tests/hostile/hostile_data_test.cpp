// One file of the shipped game broken per case, as a bad download or a
// careless designer breaks it. For each: korvex-check names the file and the
// group, and the game's start of the first PA mission (libraries, mission,
// models, textures, decal pictures, trees, music, every sound's first play,
// a few seconds of battle) ends with a text that says what failed, or runs
// where the data is merely odd. Never a crash, a hang, a file read or
// written outside the game's folder.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hostile/support/hostile_game.h"

namespace {

using Hostile::GameFolder;

// A .kxm model with n vertices and one triangle.
std::string ModelOfVertices(int n) {
    // The triangle names vertices 0, 1 and 2, so n must be at least 3 for the model to hold
    // together. All vertices share one point, as only their number matters here.
    std::string text = "[Vertices]\n";
    for (int i = 0; i < n; ++i) text += std::to_string(i) + "=0,0,0,0,0\n";
    return text + "[Triangles]\n0=0,1,2\n[Texture]\nName=units_pa.bmp\n";
}

// The objects of the first PA mission, n more of them at the start.
std::string MissionWithObjects(const GameFolder& f, int n) {
    std::string objects;
    // A grid of 300 objects to a row, 6 apart, keeps them from standing on one spot: i=299 lands
    // at x=894, z=-900, i=300 starts the next row at x=-900, z=-894, and i=10000 lands at x=-300,
    // z=-702.
    for (int i = 0; i < n; ++i)
        objects += "[Extra" + std::to_string(i) + "]\nGroupType=Object\nObjectType=Tank\nType=1\n" +
                   "Owner=2\nx=" + std::to_string(-900 + (i % 300) * 6) +
                   "\nz=" + std::to_string(-900 + (i / 300) * 6) + "\n";
    // The extra groups go in front of the mission's own, so Extra10000 is the 10001st object, the
    // number the TooManyObjects case expects. Appended at the end, they would be counted after the
    // mission's own objects and the number would shift.
    return objects + f.Read("Missions/pa01.ini");
}

// Overwrites four bytes at offset at, lowest byte first, and leaves the length alone: 9000
// (0x2328) becomes 28 23 00 00. The text must reach at least to at + 3, as nothing here checks the
// offset. It works on its own copy, which it returns.
std::string Bytes(std::string text, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) text[at + i] = char(value >> (8 * i));
    return text;
}

// One way to break the game and the two answers expected. The table fills the fields by position,
// so their order matters. The name becomes part of the test's name, so it must be unique and made
// of letters, digits and underscores.
struct Case {
    const char* name;
    // Changes files on disk; the test calls it once, before the checker and the game read the
    // folder.
    std::function<void(const GameFolder&)> breakIt;
    // A line of korvex-check's that starts with the file and holds this.
    const char* checker;
    // Part of the text the start ends with; null: the mission runs.
    const char* game;
    // Handed to StartMission as it stands; the cases below leave it empty, which starts the
    // campaign's first mission.
    const char* mission = "";
};

const std::vector<Case>& Cases() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Case> cases = {
        {"TruncatedBitmap",
         [](const GameFolder& f) {
             // A bitmap's headers fit well within 2000 bytes, so the file still begins like a
             // bitmap and it is the pixels that stop early.
             f.Write("Textures/units_pa.bmp", f.Read("Textures/units_pa.bmp").substr(0, 2000));
         },
         "Libs\\Tanks.ini: [ScoutJeep] the texture of Models\\pa_jeep.kxm, Textures\\units_pa.bmp "
         "cannot be loaded: TextureManager::Load: Unsupported file format: Textures\\units_pa.bmp",
         "Tank::Create#loading textures: TextureManager::Load: Unsupported file format: "
         "Textures\\units_pa.bmp"},
        {"OversizedBitmap",
         [](const GameFolder& f) {
             // Offset 18 of a bitmap file is its width: 14 bytes of file header, then 4 bytes for
             // the size of the info header. The picture claims to be 9000 wide while its pixel
             // data stays as it was.
             f.Write("Textures/decal_craters.bmp",
                     Bytes(f.Read("Textures/decal_craters.bmp"), 18, 9000));
         },
         "Libs\\Decals.ini: [CraterField] Texture Textures\\decal_craters.bmp cannot be loaded: "
         "TextureManager::Load: Unsupported file format",
         "TextureManager::Load: Unsupported file format: Textures\\decal_craters.bmp (decal "
         "OldShelling: id 0)"},
        {"ZeroByteSound", [](const GameFolder& f) { f.Write("Sounds/cannon.wav", ""); },
         "Libs\\Projectiles.ini: [TankShell] LaunchSound Sounds\\cannon.wav: DSSound::Create: "
         "can't find riff block in Sounds\\cannon.wav",
         "DSSound::Create: can't find riff block in Sounds\\cannon.wav"},
        // A format no sound buffer takes: the sound stays silent (as a
        // missing sound card leaves it); the checker says so.
        {"SoundWithALyingFormat",
         [](const GameFolder& f) {
             std::string w = f.Read("Sounds/mg.wav");
             // Only the low byte of the channel count changes; the byte rate and block size after
             // it keep their old values, so the header no longer agrees with itself. The expected
             // checker text stops after "7 channels" and leaves the rest of that line open.
             w[22] = 7;  // channels
             f.Write("Sounds/mg.wav", w);
         },
         "Libs\\Projectiles.ini: [Bomblet] LaunchSound Sounds\\mg.wav: no sound buffer plays its "
         "format (tag 1, 7 channels",
         nullptr},
        {"MissingMusic", [](const GameFolder& f) { f.Remove("Music/Song 2.wav"); },
         "Music\\Song 2.wav: no such file (every mission start plays it)",
         "DShow::Play: RenderFile failed: Music\\Song 2.wav"},
        {"UnknownUnitType",
         [](const GameFolder& f) { f.SetKey("Missions/pa01.ini", "Convoy", "Type", "999"); },
         "Missions\\pa01.ini: [Convoy] Type 999 names no unit type in Libs\\Tanks.ini",
         "Tank::Create#loading models: unit Convoy: type 999 is not defined in Libs\\Tanks.ini"},
        {"UnknownDecal",
         [](const GameFolder& f) { f.SetKey("Missions/pa01.ini", "OldShelling", "id", "77"); },
         "Missions\\pa01.ini: [OldShelling] id 77 names no entry of Libs\\Decals.ini",
         "(decal OldShelling: id 77, which names no entry of Libs\\Decals.ini with a Texture)"},
        {"UnknownTexture",
         [](const GameFolder& f) {
             // The two expected texts name different ends of the same link: the checker names the
             // library's entry CraterField, the game names the mission's decal OldShelling, which
             // refers to it by id 0.
             f.SetKey("Libs/Decals.ini", "CraterField", "Texture", "no_such.bmp");
         },
         "Libs\\Decals.ini: [CraterField] Texture Textures\\no_such.bmp: no such file",
         "Textures\\no_such.bmp (decal OldShelling: id 0)"},
        {"UnknownModel",
         [](const GameFolder& f) {
             // A .kxm model is read as an ini file, hence the IniLoader text in the game's error.
             f.SetKey("Libs/Tanks.ini", "SupplyTruck", "Model", "no_such.kxm");
         },
         "Libs\\Tanks.ini: [SupplyTruck] Model Models\\no_such.kxm: no such file",
         "IniLoader::IniLoader: couldn't open file Models\\no_such.kxm"},
        {"NotANumberInTanks",
         [](const GameFolder& f) {
             f.SetKey("Libs/Tanks.ini", "LightTank", "MaxTurnSpeed", "nan");
         },
         "Libs\\Tanks.ini: cannot be loaded: TankLibrary::Load: MaxTurnSpeed=nan in group "
         "LightTank of Libs\\Tanks.ini is not a finite number",
         "TankLibrary::Load: MaxTurnSpeed=nan in group LightTank of Libs\\Tanks.ini is not a "
         "finite number"},
        // Finite numbers are the designer's: the battle runs; the checker warns.
        {"AbsurdNumbersInTanks",
         [](const GameFolder& f) {
             f.SetKey("Libs/Tanks.ini", "LightTank", "HitPoints", "-1");
             // The checker is asked only about this value, which it prints back as 1e+30; the
             // other three must merely leave the mission running.
             f.SetKey("Libs/Tanks.ini", "LightTank", "MaxSpeed", "1e30");
             f.SetKey("Libs/Tanks.ini", "LightTank", "Size", "-5");
             f.SetKey("Libs/Tanks.ini", "LightTank", "ShootRange", "1e30");
         },
         "Libs\\Tanks.ini: [LightTank] MaxSpeed 1e+30 is out of range", nullptr},
        {"NotANumberInProjectiles",
         [](const GameFolder& f) {
             f.SetKey("Libs/Projectiles.ini", "TankShell", "HitAmount", "nan");
         },
         "Libs\\Projectiles.ini: cannot be loaded: ProjectileLibrary::Load: HitAmount=nan in "
         "group TankShell",
         "ProjectileLibrary::Load: HitAmount=nan in group TankShell of Libs\\Projectiles.ini is "
         "not a finite number"},
        {"AbsurdNumbersInProjectiles",
         [](const GameFolder& f) {
             // The expected checker line is about ShotDelay alone; this speed is there to show
             // that the battle survives it.
             f.SetKey("Libs/Projectiles.ini", "TankShell", "LaunchSpeed", "1e30");
             f.SetKey("Libs/Projectiles.ini", "TankShell", "ShotDelay", "-1");
         },
         "Libs\\Projectiles.ini: [TankShell] ShotDelay -1 is negative", nullptr},
        {"EffectsThatNeverEnd",
         [](const GameFolder& f) {
             f.SetKey("Libs/ParticleEffects.ini", "Dust", "LifeTime", "1e30");
         },
         "Libs\\ParticleEffects.ini: [Dust] LifeTime 1e+30 is longer than an effect may live: it "
         "ends after 60 seconds",
         nullptr},
        {"TooManyObjects",
         [](const GameFolder& f) { f.Write("Missions/pa01.ini", MissionWithObjects(f, 10001)); },
         "Missions\\pa01.ini: cannot be loaded: MissionLib::Create: too many objects in "
         "Missions\\pa01.ini (group Extra10000 is number 10001; a mission holds at most 10000)",
         "MissionLib::Create: too many objects in Missions\\pa01.ini"},
        {"MegabyteLine",
         [](const GameFolder& f) {
             // The line is the 7 characters of "Orders=" plus 1048576 of x, which gives the
             // expected 1048583. The expected line number 9 depends on where Orders stands in the
             // shipped mission, so editing that file can move it.
             f.SetKey("Missions/pa01.ini", "Properties", "Orders", std::string(1 << 20, 'x'));
         },
         "Missions\\pa01.ini: [Properties] line 9 is 1048583 characters long: the reader cuts "
         "lines at 1023",
         nullptr},
        {"MegabyteGroupName",
         [](const GameFolder& f) {
             f.Write("Libs/Decals.ini",
                     f.Read("Libs/Decals.ini") + "[" + std::string(1 << 20, 'g') + "]\nID=9\n");
         },
         "Libs\\Decals.ini: [RuinedSquare] line 56 is 1048578 characters long", nullptr},
        {"BinaryMissionIndex",
         [](const GameFolder& f) {
             std::string garbage;
             // 7919 is odd, so each run of 256 steps yields every byte value once, zero and line
             // breaks included. The bytes are the same on every run, so a failure can be repeated.
             for (int i = 0; i < 4096; ++i) garbage += char((i * 7919) % 256);
             f.Write("Missions/Missions.ini", garbage);
         },
         "Missions\\Missions.ini: holds binary data",
         "MissionLib::GetMissionNum: Mission not found:  (Missions\\Missions.ini names no first "
         "mission for this campaign)"},
        {"BinaryTextureOptions",
         [](const GameFolder& f) {
             // The zero byte is added as a char, because a string literal would end at it and the
             // file would lack it.
             f.Write("Textures/Textures.ini", std::string(300, '\x01') + '\0');
         },
         "Textures\\Textures.ini: holds binary data",
         "TextureManager::Load: Unsupported file format: Terrain (Textures\\Textures.ini has no "
         "section [Terrain] with a File)"},
        {"TextureFileOutsideRelative",
         [](const GameFolder& f) {
             // The literal writes doubled backslashes into the file, while the expected texts show
             // single ones. The test has put a real picture at that place, so a loader that
             // followed the path would find something to load.
             f.SetKey("Textures/Textures.ini", "Terrain", "File", "..\\\\outside\\\\secret.bmp");
         },
         "Textures\\Textures.ini: [Terrain] File ..\\outside\\secret.bmp leaves the game's folder",
         "TextureManager::Load: Couldn't open texture file: ..\\outside\\secret.bmp"},
        {"TextureFileOutsideAbsolute",
         [](const GameFolder& f) {
             f.SetKey("Textures/Textures.ini", "Terrain", "File",
                      (f.Outside() / "secret.bmp").string());
         },
         "leaves the game's folder", "TextureManager::Load: Couldn't open texture file: /"},
        {"ModelOutsideTheFolder",
         [](const GameFolder& f) {
             // This name does not end in .kxm, so the game's error comes from opening it as an .x
             // file and not from IniLoader as in UnknownModel.
             f.SetKey("Libs/Tanks.ini", "SupplyTruck", "Model",
                      "..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd");
         },
         "Libs\\Tanks.ini: [SupplyTruck] Model Models\\..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd "
         "leaves the game's folder",
         "Model::LoadModel#loading x file#fopen: couldn't open file: "
         "Models\\..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd"},
        {"SoundOutsideTheFolder",
         [](const GameFolder& f) {
             // The first step up leaves Sounds, the second leaves the game's folder, and that is
             // where the test puts outside/boom.wav.
             f.SetKey("Libs/Tanks.ini", "SupplyTruck", "ExplodeSound", "..\\..\\outside\\boom.wav");
         },
         "Libs\\Tanks.ini: [SupplyTruck] ExplodeSound Sounds\\..\\..\\outside\\boom.wav leaves "
         "the game's folder",
         "Sounds\\..\\..\\outside\\boom.wav"},
        {"SeventyThousandVertices",
         [](const GameFolder& f) { f.Write("Models/civ_truck.kxm", ModelOfVertices(70000)); },
         "Libs\\Tanks.ini: [SupplyTruck] Model Models\\civ_truck.kxm cannot be loaded: "
         "Model::LoadModel#0: Models\\civ_truck.kxm",
         "Model::LoadModel#0: Models\\civ_truck.kxm"},
        {"ModelCutShort",
         [](const GameFolder& f) {
             std::string m = f.Read("Models/civ_truck.kxm");
             // Half the offset of the heading falls before it, so vertices remain and no triangles
             // follow. Were the heading absent, find would return npos and substr would keep the
             // whole file, leaving nothing broken.
             f.Write("Models/civ_truck.kxm", m.substr(0, m.find("[Triangles]") / 2));
         },
         "Libs\\Tanks.ini: [SupplyTruck] Model Models\\civ_truck.kxm cannot be loaded: "
         "Model::LoadModel#0: Models\\civ_truck.kxm is cut short",
         "Model::LoadModel#0: Models\\civ_truck.kxm is cut short: vertices without triangles"},
        // A .x that is not text loads as an empty model, as the format
        // allows; the checker reports the model that would not show.
        {"ModelOfRandomBytes",
         [](const GameFolder& f) {
             // The 16 characters of a binary .x header: the magic, version 0303, the binary format
             // and 32-bit floats. The bytes after it follow a fixed pattern, so each run reads the
             // same file.
             std::string bytes = "xof 0303bin 0032";
             for (int i = 0; i < 2000; ++i) bytes += char((i * 131) % 256);
             f.Write("Models/pa_plane.x", bytes);
         },
         "Libs\\Tanks.ini: [TransportPlaneA] Model Models\\pa_plane.x has no triangles", nullptr},
    };
    return cases;
}

class HostileData : public ::testing::TestWithParam<Case> {};

TEST_P(HostileData, CheckerNamesItAndTheGameEndsClearly) {
    const Case& c = GetParam();
    GameFolder folder;
    // Real, loadable files wait outside the folder, so a path that escapes would succeed and show
    // up as a missing error, not pass for a file that isn't there.
    folder.Write("../outside/secret.bmp", folder.Read("Textures/Grass.bmp"));
    folder.Write("../outside/boom.wav", folder.Read("Sounds/cannon.wav"));
    // Taken after the bait files are written and before anything is broken or run, so the
    // comparison at the end sees what the checker or the game adds or removes there.
    const std::vector<std::string> outside = folder.OutsideListing();
    c.breakIt(folder);

    std::vector<std::string> lines = Hostile::Check(folder);
    std::string all;
    bool named = false;
    for (const std::string& line : lines) {
        all += line + "\n";
        // One matching line is enough and others may stand beside it. The text may sit anywhere in
        // the line, which lets a case leave out a part that varies, such as an absolute path.
        named = named || line.find(c.checker) != std::string::npos;
    }
    EXPECT_TRUE(named) << "expected a line with: " << c.checker << "\nchecker said:\n" << all;

    Hostile::Outcome out = Hostile::StartMission(folder, c.mission);
    if (c.game) {
        EXPECT_NE(out.error.find(c.game), std::string::npos) << out.error;
        // rfind with position 0 can match only at the very start, so this asks that the error
        // begins with the prefix: the start must end through a thrown text, with the case's own
        // words somewhere after it.
        EXPECT_EQ(out.error.rfind("Unhandled Exception (char *): ", 0), 0u) << out.error;
    } else {
        EXPECT_EQ(out.error, "");
        // An empty error alone would also fit a mission that started with nothing in it.
        EXPECT_GT(out.units, 0);
    }
    EXPECT_EQ(folder.OutsideListing(), outside);
}

INSTANTIATE_TEST_SUITE_P(OneBrokenFile, HostileData, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Data written on a case-insensitive file system: names in another letter
// case find their files, every unit shows, the campaign finds its next
// mission, and the checker has nothing to say.
TEST(HostileLetterCase, NamesInOtherCaseKeepWorking) {
    GameFolder folder;
    // The mismatch is made from both sides: these three keys change case while their files keep
    // their names, and below the mission file changes while whatever refers to it stays.
    folder.SetKey("Libs/Tanks.ini", "LightTank", "Model", "PA_TANK.KXM");
    folder.SetKey("Libs/Tanks.ini", "ScoutJeep", "TurretModel", "Pa_Mg.Kxm");
    folder.SetKey("Libs/Projectiles.ini", "TankShell", "LaunchSound", "CANNON.WAV");
    folder.Rename("Missions/pa02.ini", "Missions/PA02.INI");
    EXPECT_EQ(Hostile::Check(folder), std::vector<std::string>{});
    // The second round asks for pa02.ini in small letters, though the file is now PA02.INI.
    for (const char* mission : {"", "pa02.ini"}) {
        Hostile::Outcome out = Hostile::StartMission(folder, mission);
        EXPECT_EQ(out.error, "") << mission;
        EXPECT_GT(out.units, 0) << mission;
        // Units can exist without a model, so the count of units alone would not reveal a model
        // name that found no file.
        EXPECT_EQ(out.unitsWithModel, out.units) << mission;
    }
}

// The baseline for the cases above: as the checker is silent on the unbroken folder, a line it
// prints there comes from the damage done by the case.
TEST(HostileLetterCase, TheUnbrokenGameStartsAndIsClean) {
    GameFolder folder;
    EXPECT_EQ(Hostile::Check(folder), std::vector<std::string>{});
    Hostile::Outcome out = Hostile::StartMission(folder);
    EXPECT_EQ(out.error, "");
    EXPECT_GT(out.units, 0);
    EXPECT_EQ(out.unitsWithModel, out.units);
}

}  // namespace
