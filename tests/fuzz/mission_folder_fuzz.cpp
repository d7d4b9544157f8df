// A whole mission folder: an input is "Missions\Missions.ini" and up to
// three mission files (in differing letter case), read by MissionLib::Create
// as the game does at start-up; then each campaign is followed from its
// first mission through every "Next". Any folder must end in a library or
// a text exception.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/exceptions.h"
#include "game/missions/decal_library.h"
#include "game/missions/mission_lib.h"
#include "support/fuzz_files.h"

namespace {

constexpr const char* kMissionNames[] = {"Missions/pa01.ini", "Missions/IS01.INI",
                                         "Missions/pa02.Ini"};

// Walks a campaign as "NextMission" does, at most once round the folder.
void Follow(const IGAME::MissionLib& lib, const char* first) {
    const char* name = first;
    for (int32_t step = 0; step <= lib.missions.Count(); ++step) {
        int32_t index = lib.GetMissionNum(name);
        const IGAME::Mission& m = *lib.missions[index];
        if (m.next.empty()) return;
        name = m.next.c_str();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KorvexFuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::filesystem::remove_all("Missions");
    auto files = KorvexFuzz::SplitFiles(data, size, 4);
    KorvexFuzz::WriteFile("Missions/Missions.ini", files[0]);
    for (size_t i = 1; i < files.size(); ++i)
        if (!files[i].empty()) KorvexFuzz::WriteFile(kMissionNames[i - 1], files[i]);

    IGAME::DecalLibrary decals("Libs\\Decals.ini");
    IGAME::MissionLib lib;
    lib.SetDecalLibrary(&decals);
    try {
        lib.Create("Missions");
        Follow(lib, lib.firstMissionPA.c_str());
        Follow(lib, lib.firstMissionIS.c_str());
    } catch (const IEX::TextException&) {
    } catch (const IEX::PrefixException&) {
    }
    return 0;
}
