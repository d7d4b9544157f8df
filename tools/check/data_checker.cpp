/*
 * Goes through a game data folder and gathers findings about files that do not load, names that
 * lead nowhere and numbers out of range. CheckDataFolder makes a Checker and calls Run, which
 * enters the folder, loads the libraries and missions with the game's own loaders and then
 * cross-checks them. Loading has to come first, because it sets the flags that let a check skip a
 * library that failed, so one broken file does not make every reference to it look wrong. Models,
 * textures and sounds are tried once per path, and the result is kept for later references.
 * Problems in the data are collected and do not stop the run.
 */
#include "tools/check/data_checker.h"

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "engine/core/data_path.h"
#include "engine/core/exceptions.h"
#include "engine/core/ini_loader.h"
#include "engine/core/text_format.h"
#include "engine/effects/particle_effect_type.h"
#include "engine/platform/audio/audio_mixer.h"
#include "engine/platform/audio/dsound.h"
#include "engine/platform/audio/wav_file.h"
#include "engine/resources/model.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "game/missions/decal_library.h"
#include "game/missions/mission_lib.h"
#include "game/units/projectile_library.h"
#include "game/units/tank_library.h"
#include "tools/check/headless_gpu.h"

namespace KXCHECK {
namespace {

using I3D::Format;

// These paths serve both to open the files and to name them in the findings.
constexpr const char* kTanks = "Libs\\Tanks.ini";
constexpr const char* kProjectiles = "Libs\\Projectiles.ini";
constexpr const char* kEffects = "Libs\\ParticleEffects.ini";
constexpr const char* kDecals = "Libs\\Decals.ini";
constexpr const char* kMissionIndex = "Missions\\Missions.ini";

// The commands an event may send (Part of the game's command interface).
constexpr const char* kCommands[] = {
    "MissionComplete", "MissionFailed", "NextMission",  "MissionRepeat",   "Credits", "Quit",
    "NewGamePA",       "NewGameIS",     "AbortMission", "ToggleFullscreen"};

// Unit types the airfields launch and the airplanes drop.
constexpr int kAirfieldTypes[] = {0, 500, 3000, 3500};

// Files the game opens by a fixed name: a mission start plays this piece.
constexpr const char* kMissionMusic = "Music\\Song 2.wav";

// Text files longer than the INI reader's line cut lose their meaning: the
// rest of the line continues as a line of its own.
constexpr size_t kLongestIniLine = 1023;

// Finite numbers beyond these are the designer's to choose, but no battle
// with them ends as intended (units that never die, shells that never
// land): warned about.
constexpr float kLargestDistance = 1.0e6f;
// The messages in CheckUnitNumbers and CheckProjectileTypes spell the limits out as 100000 and
// 1000000, so a change here has to be made there too.
constexpr float kLargestSpeed = 1.0e5f;

// Meant for one run: Run moves the findings out, and the caches and libraries keep what they read
// from that one folder.
class Checker {
  public:
    explicit Checker(std::string folder) : folder_(std::move(folder)) {}

    // The game names every file relative to its own folder: the checks run
    // inside the data folder, so names resolve (and are confined) exactly
    // as they are for the game.
    std::vector<Finding> Run() {
        std::error_code ec;
        std::filesystem::path previous = std::filesystem::current_path(ec);
        // The error code keeps a folder that does not exist from throwing. The working folder is
        // then unchanged, so the early return has nothing to restore.
        std::filesystem::current_path(folder_, ec);
        if (ec) {
            Report(folder_, "", "cannot be entered");
            return std::move(findings_);
        }
        // Runs before the loads, so that a cut line or binary data is listed ahead of the load
        // errors it may cause.
        CheckLineLengths();
        LoadLibraries();
        LoadMissions();
        CheckUnitTypes();
        CheckProjectileTypes();
        CheckEffectTypes();
        CheckDecalTypes();
        CheckTextureOptions();
        CheckMusic();
        CheckCampaigns();
        for (Mission* mission : missions_.missions) CheckMission(*mission);
        // The texture manager and the texture options are shared by the process. They are emptied
        // while the device in gpu_ still exists, so a later run on another folder does not meet
        // this one's entries.
        I3D::TextureManager::ReleaseAll();
        I3D::TextureOptions::Forget();
        std::filesystem::current_path(previous, ec);
        // findings_ is a member, so without the move the whole list would be copied.
        return std::move(findings_);
    }

  private:
    using Mission = IGAME::Mission;

    // A name the game opens relative to its folder (the checks run there).
    static std::string InData(const char* name) { return name; }

    void Report(std::string file, std::string group, std::string message) {
        findings_.push_back({std::move(file), std::move(group), std::move(message)});
    }

    // Runs one load; its text exception becomes a finding about file.
    bool Try(const std::string& file, const std::function<void()>& load) {
        // The result says whether the load finished. Callers keep it in a flag or, for single
        // missions, ignore it, since the finding is already recorded.
        try {
            load();
            return true;
        } catch (const IEX::TextException& e) {
            Report(file, "", Format("cannot be loaded: %s", e.Text()));
        } catch (const std::exception& e) {
            Report(file, "", Format("cannot be loaded: %s", e.what()));
        }
        return false;
    }

    void LoadLibraries() {
        tanks_.traceFile.clear();
        tanks_.constructionTraceFile.clear();
        haveTanks_ = Try(kTanks, [&] { tanks_.Load(InData(kTanks).c_str()); });
        haveProjectiles_ =
            Try(kProjectiles, [&] { projectiles_.Load(InData(kProjectiles).c_str()); });
        haveEffects_ = Try(kEffects, [&] { effects_.Load(InData(kEffects).c_str()); });
        // The decal library got its file name when it was constructed, so it takes none here.
        haveDecals_ = Try(kDecals, [&] { decals_.EnsureLoaded(); });
        // The mission library keeps working with decals_ while the missions load, so this has to
        // precede LoadMissions. decals_ is declared before missions_ and therefore outlives it.
        missions_.SetDecalLibrary(&decals_);
    }

    void LoadMissions() {
        std::string missionFolder = InData("Missions");
        // Only the index decides haveIndex_. If it fails, the mission files below are still loaded
        // and checked.
        haveIndex_ = Try(kMissionIndex, [&] {
            IniLoader index(InData(kMissionIndex).c_str());
            missions_.firstMissionPA = index.GetValue("Game", "FirstMissionPA");
            missions_.firstMissionIS = index.GetValue("Game", "FirstMissionIS");
        });
        for (const std::string& name : I3D::ListDataFiles(missionFolder, ".ini")) {
            // The index lies in the same folder as the missions but is not one itself.
            if (I3D::EqualsNoCase(name, "Missions.ini")) continue;
            // The name is noted before the load is tried. A mission that exists but is broken thus
            // gives its own load error, and not also a "names no mission file" for each mission
            // leading to it.
            missionFiles_.insert(Lower(name));
            Try("Missions\\" + name,
                [&] { missions_.AddMissionFile(missionFolder.c_str(), name.c_str()); });
        }
    }

    void CheckUnitTypes() {
        if (!haveTanks_) return;
        tanks_.Types().ForEachDefined([&](int64_t id, const IGAME::TankType& t) {
            const std::string& group = tanks_.Types().GroupOf(id);
            // Asks the other library only if it was loaded; an empty one would make every
            // projectile number look wrong.
            if (haveProjectiles_ && !projectiles_.IsDefined(t.projectile))
                Report(kTanks, group,
                       Format("Projectile %d names no type in %s", t.projectile, kProjectiles));
            // DustPFX 0 means no effect and is accepted.
            if (haveEffects_ && t.dustPfx != 0 && !effects_.IsDefined(t.dustPfx))
                Report(kTanks, group,
                       Format("DustPFX %d names no type in %s", t.dustPfx, kEffects));
            // A type without a model is not reported here. CheckObjects reports it when a mission
            // tries to place such a unit.
            if (!t.model.empty()) CheckModel(kTanks, group, "Model", t.model.str());
            // A turret model named by a type that has no turret is ignored.
            if (t.hasTurret && !t.turretModel.empty())
                CheckModel(kTanks, group, "TurretModel", t.turretModel.str());
            if (!t.explodeSound.empty())
                CheckSound(kTanks, group, "ExplodeSound", t.explodeSound.str());
            CheckUnitNumbers(group, t);
        });
    }

    // The caller decides whether the value is absurd; this only words the finding. With HitPoints
    // at -5 it reads "HitPoints -5 is negative: the unit falls to its first hit".
    void Warn(const char* file, const std::string& group, bool absurd, const char* key, float value,
              const char* why) {
        if (absurd) Report(file, group, Format("%s %g %s", key, double(value), why));
    }

    // Zero passes every test here, and both ends of a range are allowed: MaxSpeed 100000 is
    // accepted and 150000 is reported.
    void CheckUnitNumbers(const std::string& group, const IGAME::TankType& t) {
        Warn(kTanks, group, t.hitPoints < 0, "HitPoints", t.hitPoints,
             "is negative: the unit falls to its first hit");
        Warn(kTanks, group, t.size < 0, "Size", t.size, "is negative");
        Warn(kTanks, group, t.maxSpeed < 0 || t.maxSpeed > kLargestSpeed, "MaxSpeed", t.maxSpeed,
             "is out of range (0 to 100000)");
        Warn(kTanks, group, t.maxTurnSpeed < 0 || t.maxTurnSpeed > kLargestSpeed, "MaxTurnSpeed",
             t.maxTurnSpeed, "is out of range (0 to 100000)");
        Warn(kTanks, group, t.shootRange < 0 || t.shootRange > kLargestDistance, "ShootRange",
             t.shootRange, "is out of range (0 to 1000000)");
        Warn(kTanks, group, t.burstDelay < 0, "BurstDelay", t.burstDelay, "is negative");
    }

    // Id 0 stands for no effect. Findings are filed under the projectile library, so this serves
    // projectile types only.
    void CheckEffect(const std::string& group, const char* key, int32_t id) {
        if (haveEffects_ && id != 0 && !effects_.IsDefined(id))
            Report(kProjectiles, group, Format("%s %d names no type in %s", key, id, kEffects));
    }

    void CheckProjectileTypes() {
        if (!haveProjectiles_) return;
        projectiles_.Types().ForEachDefined([&](int64_t id, const IGAME::ProjectileType& t) {
            const std::string& group = projectiles_.Types().GroupOf(id);
            CheckEffect(group, "HitPFX", t.hitPfx);
            CheckEffect(group, "GroundHitPFX", t.groundHitPfx);
            CheckEffect(group, "WaterHitPFX", t.waterHitPfx);
            CheckEffect(group, "LaunchPFX", t.launchPfx);
            // The trail and split entries are looked at only when their switch is on; a number
            // left behind with the switch off is not reported.
            if (t.trail) CheckEffect(group, "TrailPFX", t.trailPfx);
            if (t.split) {
                CheckEffect(group, "SplitPFX", t.splitPfx);
                // Unlike the effect ids, a split id of 0 gets no exemption: it has to name a
                // defined projectile.
                if (!projectiles_.IsDefined(t.splitId))
                    Report(kProjectiles, group,
                           Format("SplitID %d names no type in %s", t.splitId, kProjectiles));
            }
            if (!t.model.empty()) CheckModel(kProjectiles, group, "Model", t.model.str());
            if (!t.launchSound.empty())
                CheckSound(kProjectiles, group, "LaunchSound", t.launchSound.str());
            Warn(kProjectiles, group, t.launchSpeed < 0 || t.launchSpeed > kLargestSpeed,
                 "LaunchSpeed", t.launchSpeed, "is out of range (0 to 100000)");
            Warn(kProjectiles, group, t.shotDelay < 0, "ShotDelay", t.shotDelay, "is negative");
            // HitAmount is no distance but shares that limit of 1000000.
            Warn(kProjectiles, group, t.hitAmount < 0 || t.hitAmount > kLargestDistance,
                 "HitAmount", t.hitAmount, "is out of range (0 to 1000000)");
        });
    }

    void CheckEffectTypes() {
        if (!haveEffects_) return;
        // A texture path that is just the folder "Textures\" comes from an entry without a file
        // name and is treated like an empty one.
        effects_.Types().ForEachDefined([&](int64_t id, const I3D::ParticleEffectType& t) {
            if (!t.texturePath.empty() && t.texturePath.view() != "Textures\\")
                CheckTexture(kEffects, effects_.Types().GroupOf(id), "Texture",
                             t.texturePath.str());
        });
        // The library bounds an effect's life as it reads it: the file's own
        // value tells what the designer meant.
        try {
            // Opens the file a second time as plain groups and values, since the loaded types hold
            // only the bounded life. An error here is dropped, because the same file has already
            // passed the library's loader.
            IniLoader raw(kEffects);
            for (int32_t g = 0; g < raw.GetGroupCount(); ++g) {
                const char* value = raw.GetValue(g, "LifeTime");
                // A group without LifeTime counts as 0 and so is never reported.
                float life = value ? I3D::ParseFloat(value) : 0;
                if (life > I3D::ParticleEffectLibrary::kMaxLifeTime)
                    Report(kEffects, raw.GetGroupName(g) ? raw.GetGroupName(g) : "",
                           Format("LifeTime %g is longer than an effect may live: it ends after "
                                  "%g seconds",
                                  double(life), double(I3D::ParticleEffectLibrary::kMaxLifeTime)));
            }
        } catch (const IEX::TextException&) {
        }
    }

    void CheckDecalTypes() {
        if (!haveDecals_) return;
        // The library holds bare file names for decals, so the folder is put in front before the
        // check.
        decals_.Types().ForEachDefined([&](int64_t id, const IGAME::DecalType& d) {
            CheckTexture(kDecals, decals_.Types().GroupOf(id), "Texture",
                         I3D::DataFileName("Textures", d.texture.view()));
        });
    }

    // A file a library or mission names: inside the game's folder and
    // present (in any letter case, as the game opens it).
    bool CheckFileName(const char* file, const std::string& group, const char* key,
                       const std::string& path) {
        // Confinement is tested first, so a path that leads out of the folder is never looked up
        // on the disk. One path gives at most one finding here.
        if (I3D::LeavesWorkingFolder(path)) {
            Report(file, group, Format("%s %s leaves the game's folder", key, path.c_str()));
            return false;
        }
        if (!I3D::DataFileExists(path)) {
            Report(file, group, Format("%s %s: no such file", key, path.c_str()));
            return false;
        }
        return true;
    }

    static std::string Lower(std::string s) {
        // tolower is undefined for negative values, which a plain char above 127 can be, hence the
        // cast to unsigned char.
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    // What loading a file through the game's own loader gave, once per file.
    struct Loaded {
        // An empty error means the file loaded. The other two fields are filled for models only.
        std::string error;
        bool triangles = false;
        std::string texture;
    };

    // Paths differing only in letter case share one entry. Failures are kept as well, so a broken
    // file is opened once, while each entry that names it still gets its own finding.
    template <class Load>
    const Loaded& LoadOnce(std::map<std::string, Loaded>& done, const std::string& path,
                           Load&& load) {
        auto known = done.find(Lower(path));
        if (known != done.end()) return known->second;
        Loaded result;
        try {
            load(result);
        } catch (const IEX::TextException& e) {
            result.error = e.Text();
        } catch (const std::exception& e) {
            result.error = e.what();
        }
        // Later insertions do not move a map's entries, so the returned reference stays valid for
        // as long as the map does.
        return done[Lower(path)] = result;
    }

    void CheckModel(const char* file, const std::string& group, const char* key,
                    const std::string& path) {
        if (!CheckFileName(file, group, key, path)) return;
        const Loaded& model = LoadOnce(models_, path, [&](Loaded& result) {
            I3D::Model m;
            // A default context is enough here, since only the triangles and the texture name are
            // wanted from the model.
            m.LoadModel(I3D::RenderContext(), path.c_str());
            // Both results are copied out because the model itself is gone when this function
            // returns.
            result.triangles = m.Indices().Count() > 0;
            result.texture = m.textureName.str();
        });
        if (!model.error.empty()) {
            Report(file, group,
                   Format("%s %s cannot be loaded: %s", key, path.c_str(), model.error.c_str()));
            return;
        }
        // A model without triangles is reported, but its texture is checked all the same.
        if (!model.triangles)
            Report(file, group,
                   Format("%s %s has no triangles, so it would not show", key, path.c_str()));
        if (model.texture.empty()) return;
        // Joining gives no value when the name would lead out of the folder. That gets its own
        // message, which names the model as well as the texture.
        std::optional<std::string> texture = I3D::JoinDataPath("Textures", model.texture);
        if (!texture)
            Report(file, group,
                   Format("the texture %s of %s leaves the game's folder", model.texture.c_str(),
                          path.c_str()));
        else
            CheckTexture(file, group, Format("the texture of %s,", path.c_str()).c_str(), *texture);
    }

    // The key may be a whole phrase. For a model's texture the finding reads "the texture of
    // <model>, <path>: no such file".
    void CheckTexture(const char* file, const std::string& group, const char* key,
                      const std::string& path) {
        if (!CheckFileName(file, group, key, path)) return;
        const Loaded& texture = LoadOnce(textures_, path, [&](Loaded&) {
            IDirect3DTexture8* t =
                I3D::TextureManager::Load(gpu_.Device(), path.c_str(), nullptr, 0);
            // Only the success of the load matters, so the reference it returned is given back at
            // once.
            if (t) t->Release();
        });
        if (!texture.error.empty())
            Report(file, group,
                   Format("%s %s cannot be loaded: %s", key, path.c_str(), texture.error.c_str()));
    }

    void CheckSound(const char* file, const std::string& group, const char* key,
                    const std::string& path) {
        if (!CheckFileName(file, group, key, path)) return;
        const Loaded& sound = LoadOnce(sounds_, path, [&](Loaded&) {
            // Only the format is wanted from the chunks; the sound is never played.
            WAVEFORMATEX f = I3D::ReadWavChunks(I3D::ReadDataFile(path), path).format;
            // Throwing here puts an unplayable format into the same cached error as an unreadable
            // file, so CheckSound reports both in one place.
            if (!PlayableFormat(f))
                throw IEX::TextException(Format(
                    "no sound buffer plays its format (tag %d, %d channels, %d bits, %u Hz), so "
                    "it stays silent",
                    f.wFormatTag, f.nChannels, f.wBitsPerSample, unsigned(f.nSamplesPerSec)));
        });
        if (!sound.error.empty())
            Report(file, group, Format("%s %s: %s", key, path.c_str(), sound.error.c_str()));
    }

    void CheckTextureOptions() {
        const char* options = I3D::TextureOptions::kFileName;
        // Stops after one finding, since without the file there are no groups to look at.
        if (!I3D::DataFileExists(options)) {
            Report(options, "", "no such file (every texture request reads it)");
            return;
        }
        try {
            IniLoader ini(options);
            for (int32_t g = 0; g < ini.GetGroupCount(); ++g) CheckTextureOption(ini, g);
        } catch (const IEX::TextException& e) {
            Report(options, "", Format("cannot be loaded: %s", e.Text()));
        }
    }

    void CheckTextureOption(const IniLoader& ini, int32_t g) {
        const char* options = I3D::TextureOptions::kFileName;
        // A group may have no name. Making a string from a null pointer is undefined, so an empty
        // one is used.
        std::string group = ini.GetGroupName(g) ? ini.GetGroupName(g) : "";
        const char* fileValue = ini.GetValue(g, "File");
        const char* alpha = ini.GetValue(g, "AlphaFile");
        // Each of these tests returns after its finding, so a group gets only the first problem
        // found, and nothing is loaded from outside the folder.
        if (fileValue && !I3D::IsConfinedDataPath(fileValue)) {
            Report(options, group, Format("File %s leaves the game's folder", fileValue));
            return;
        }
        // Only the confinement of AlphaFile is tested here. Whether the file can be used shows in
        // the load below.
        if (alpha && !I3D::IsConfinedDataPath(alpha)) {
            Report(options, group, Format("AlphaFile %s leaves the game's folder", alpha));
            return;
        }
        if (fileValue && !I3D::DataFileExists(fileValue)) {
            Report(options, group, Format("File %s: no such file", fileValue));
            return;
        }
        // Options share the cache with texture files. The brackets keep a group apart from a file
        // of the same name, as the two are loaded in different ways.
        const Loaded& texture = LoadOnce(textures_, "[" + group + "]", [&](Loaded&) {
            I3D::TextureManager::GetTexture(gpu_.Context(), group.c_str(), nullptr, 0);
        });
        if (!texture.error.empty())
            Report(options, group, Format("cannot be loaded: %s", texture.error.c_str()));
    }

    void CheckMusic() {
        if (!I3D::DataFileExists(kMissionMusic)) {
            Report(kMissionMusic, "", "no such file (every mission start plays it)");
            return;
        }
        std::optional<std::string> bytes = I3D::ReadDataFile(kMissionMusic);
        // A file that cannot be read and one that cannot be decoded get the same message.
        if (!bytes || !Audio::DecodeWavFile(*bytes))
            Report(kMissionMusic, "", "cannot be decoded (every mission start plays it)");
    }

    // The raw text of every INI file the game reads: binary data and lines
    // beyond the reader's cut mean the file is not what its designer wrote.
    void CheckLineLengths() {
        for (const char* dir : {"Libs", "Missions", "Menus", "Textures"}) {
            for (const std::string& name : I3D::ListDataFiles(dir, ".ini")) {
                std::string file = std::string(dir) + "\\" + name;
                std::optional<std::string> text = I3D::ReadDataFile(file);
                // A file that cannot be read is passed over here; this check is only about its
                // text.
                if (text) CheckText(file, *text);
            }
        }
    }

    void CheckText(const std::string& file, const std::string& text) {
        // The offset counts from 0. After a zero byte the line checks are skipped, since lines in
        // binary data mean nothing.
        size_t zero = text.find('\0');
        if (zero != std::string::npos) {
            Report(file, "",
                   Format("holds binary data (a zero byte at offset %zu), not text", zero));
            return;
        }
        // Holds the last header passed, so a long line is reported under the group it stands in.
        std::string group;
        size_t line = 1;
        // For "[A]" and "x" on two lines, start goes 0, 4, 6: the first line sets the group to A,
        // the second ends at the text's end, and 6 is past the size of 5. An empty text never
        // enters the loop.
        for (size_t start = 0; start < text.size(); ++line) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            size_t length = end - start;
            // A line of 1023 characters passes and one of 1024 is reported. Only the first such
            // line of a file is reported.
            if (length > kLongestIniLine) {
                Report(file, group,
                       Format("line %zu is %zu characters long: the reader cuts lines at %zu "
                              "and reads the rest as lines of their own",
                              line, length, kLongestIniLine));
                return;
            }
            // The search may run on into later lines or find nothing. The test against end rejects
            // both, since "not found" is the largest possible value.
            size_t close = text.find(']', start);
            if (text[start] == '[' && close < end)
                group = text.substr(start + 1, close - start - 1);
            start = end + 1;
        }
    }

    // As the campaign finds it: in any letter case.
    bool IsMissionFile(const char* name) const { return missionFiles_.count(Lower(name)) != 0; }

    void CheckCampaigns() {
        if (!haveIndex_) return;
        const struct {
            const char* key;
            const I3D::Text1024& value;
        } starts[] = {{"FirstMissionPA", missions_.firstMissionPA},
                      {"FirstMissionIS", missions_.firstMissionIS}};
        // An empty value means the entry is missing and gets its own wording, because naming an
        // empty mission would tell the designer little.
        for (const auto& s : starts)
            if (!IsMissionFile(s.value.c_str()))
                Report(kMissionIndex, "Game",
                       s.value.empty()
                           ? Format("%s is missing", s.key)
                           : Format("%s %s names no mission file", s.key, s.value.c_str()));
    }

    void CheckMission(const Mission& m) {
        std::string file = "Missions\\" + m.fileName.str();
        // An empty Next is allowed; only a name that leads nowhere is reported.
        if (!m.next.empty() && !IsMissionFile(m.next.c_str()))
            Report(file, "Properties", Format("Next %s names no mission file", m.next.c_str()));
        CheckObjects(m, file);
        CheckDecals(m, file);
        CheckGoals(m, file);
        CheckEvents(m, file);
        CheckStory(m, file);
        // The airfield types matter only to missions with an airfield. Each undefined type gives
        // one finding, filed under the first airfield and not repeated for the others.
        if (m.airfields.Count() > 0 && haveTanks_)
            for (int id : kAirfieldTypes)
                if (!tanks_.IsDefined(id))
                    Report(file, m.airfields[0]->name.str(),
                           Format("airfields need unit type %d, which %s does not define", id,
                                  kTanks));
    }

    void CheckObjects(const Mission& m, const std::string& file) {
        if (!haveTanks_) return;
        for (const IGAME::MissionObject& o : m.objects) {
            // Only objects of the tank kind take their type from the unit library.
            if (o.kind != IGAME::kMissionObjectTank) continue;
            // The undefined case comes first so that Get is asked only for types that exist. A
            // model of just "Models\" is a folder without a file name and counts as none.
            if (!tanks_.IsDefined(o.type))
                Report(file, o.name.str(),
                       Format("Type %d names no unit type in %s", o.type, kTanks));
            else if (const I3D::Text1024& model = tanks_.Get(o.type).model;
                     model.empty() || model == "Models\\")
                Report(
                    file, o.name.str(),
                    Format("Type %d has no Model in %s, so it cannot be placed", o.type, kTanks));
        }
    }

    void CheckDecals(const Mission& m, const std::string& file) {
        if (!haveDecals_) return;
        // The finding adds how many entries the library has, which helps to spot an id beyond its
        // end.
        for (const IGAME::MissionDecal* d : m.decals)
            if (!decals_.IsDefined(d->id))
                Report(file, d->name.str(),
                       Format("id %d names no entry of %s (it has %lld)", d->id, kDecals,
                              (long long)decals_.Count()));
    }

    // Letter case is ignored, unlike the exact lookups in CheckEvents and CheckStory.
    bool NamesObject(const Mission& m, const I3D::Text1024& name) const {
        for (const IGAME::MissionObject& o : m.objects)
            if (I3D::EqualsNoCase(o.name.view(), name.view())) return true;
        return false;
    }
    bool NamesStoryItem(const Mission& m, const I3D::Text1024& name) const {
        for (const IGAME::StoryItem* s : m.storyItems)
            if (I3D::EqualsNoCase(s->name.view(), name.view())) return true;
        return false;
    }

    void CheckGoals(const Mission& m, const std::string& file) {
        for (const IGAME::MissionGoal* g : m.goals) {
            for (const I3D::Text1024& param : g->params) {
                // The search includes the goal itself, so a goal that names itself passes here and
                // is left to CheckGoalCycles.
                bool found = false;
                for (const IGAME::MissionGoal* other : m.goals)
                    found = found || I3D::EqualsNoCase(other->name.view(), param.view());
                if (!found)
                    Report(file, g->name.str(),
                           Format("parameter %s names no goal", param.c_str()));
            }
            // Goals of these two types need a unit, so an empty Object is reported too. A story
            // goal may leave it empty.
            bool namesUnit = g->type == IGAME::GoalDestroy || g->type == IGAME::GoalPos;
            if (namesUnit && !NamesObject(m, g->object))
                Report(file, g->name.str(),
                       Format("Object %s names no unit of the mission", g->object.c_str()));
            if (g->type == IGAME::GoalStory && !g->object.empty() && !NamesStoryItem(m, g->object))
                Report(file, g->name.str(),
                       Format("Object %s names no story item", g->object.c_str()));
        }
        CheckGoalCycles(m, file);
    }

    // Every goal from which its own sub-goals lead back to it.
    void CheckGoalCycles(const Mission& m, const std::string& file) {
        for (const IGAME::MissionGoal* g : m.goals) {
            // Walks the sub-goals from each goal in turn. If A needs B and B needs A, the walk
            // from A takes B, then meets A and reports it. A goal C that only leads to A is not
            // reported, because nothing leads back to C.
            std::set<const IGAME::MissionGoal*> seen;
            // The walk starts with the children and not with the goal itself, so meeting the goal
            // later proves that a path came back.
            std::vector<const IGAME::MissionGoal*> open(g->subGoals.begin(), g->subGoals.end());
            bool cycle = false;
            while (!open.empty() && !cycle) {
                const IGAME::MissionGoal* next = open.back();
                open.pop_back();
                if (next == g) cycle = true;
                // Goals already visited are not opened again. Without this, a cycle that does not
                // contain the starting goal would keep the walk going for ever.
                if (!seen.insert(next).second) continue;
                open.insert(open.end(), next->subGoals.begin(), next->subGoals.end());
            }
            if (cycle) Report(file, g->name.str(), "goal contains itself through its parameters");
        }
    }

    void CheckEvents(const Mission& m, const std::string& file) {
        for (const IGAME::MissionEvent* e : m.events) {
            // Triggers go through the mission's own lookup, which wants the exact name, while the
            // action below matches a command in any letter case.
            if (!m.FindGoal(e->trigger.c_str()))
                Report(file, e->name.str(),
                       Format("Trigger %s names no goal (names must match exactly)",
                              e->trigger.c_str()));
            bool known = false;
            for (const char* command : kCommands)
                known = known || I3D::EqualsNoCase(e->action.c_str(), command);
            if (!known)
                Report(file, e->name.str(), Format("Action %s is no command", e->action.c_str()));
        }
    }

    void CheckStory(const Mission& m, const std::string& file) {
        for (const IGAME::StoryItem* s : m.storyItems)
            if (!s->next.empty() && m.FindStoryItem(s->next.c_str()) < 0)
                Report(file, s->name.str(),
                       Format("Next %s names no story item (names must match exactly)",
                              s->next.c_str()));
    }

    std::string folder_;
    std::vector<Finding> findings_;
    HeadlessGpu gpu_;
    // One cache for each kind of file, because a result is only meaningful to the check that
    // loaded it.
    std::map<std::string, Loaded> models_, textures_, sounds_;
    IGAME::TankLibrary tanks_;
    IGAME::ProjectileLibrary projectiles_;
    I3D::ParticleEffectLibrary effects_;
    IGAME::DecalLibrary decals_{InData(kDecals)};
    IGAME::MissionLib missions_;
    // Names in lower case, as LoadMissions stores them and IsMissionFile looks them up.
    std::set<std::string> missionFiles_;
    // Each flag turns true only when its library loaded without an exception. Checks that depend
    // on a library ask its flag first.
    bool haveTanks_ = false, haveProjectiles_ = false, haveEffects_ = false, haveDecals_ = false;
    bool haveIndex_ = false;
};

}  // namespace

// Gives lines such as "Libs\Tanks.ini: [Heavy] Size -1 is negative". Findings about a whole file
// have no group and leave the brackets out.
std::string Finding::Line() const {
    if (group.empty()) return file + ": " + message;
    return file + ": [" + group + "] " + message;
}

std::vector<Finding> CheckDataFolder(const std::string& dataFolder) {
    // An empty name stands for the current folder; passed on as it is, it could not be entered.
    return Checker(dataFolder.empty() ? "." : dataFolder).Run();
}

}  // namespace KXCHECK
