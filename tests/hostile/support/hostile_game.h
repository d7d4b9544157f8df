#pragma once
// The hostile-data suite's two views of a broken game folder: what
// korvex-check says about it, and how the game's own start-up and mission
// start end on it (mission library, world on the headless device with every
// model, texture, decal picture and tree the mission names loaded, music,
// the first play of every sound the libraries name, then a few seconds of
// battle).
//
// Each case works on its own copy of the run folder, inside a scratch
// folder that also holds a folder "outside" beside the game: the game must
// neither read nor write there.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Hostile {

class GameFolder {
  public:
    // Copies the run folder; the large binary files are linked, so a case
    // that breaks one replaces the link with a file of its own.
    GameFolder();
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    // The game's folder and the one beside it.
    const std::filesystem::path& Game() const { return game_; }
    const std::filesystem::path& Outside() const { return outside_; }

    // Names relative to the game's folder, with slashes ("Libs/Tanks.ini").
    void Write(std::string_view name, std::string_view bytes) const;
    std::string Read(std::string_view name) const;
    void Remove(std::string_view name) const;
    void Rename(std::string_view from, std::string_view to) const;
    // Replaces the first "key=..." line of group with "key=value" (adds it
    // when the group has no such key).
    void SetKey(std::string_view name, std::string_view group, std::string_view key,
                std::string_view value) const;

    // Every file under the scratch folder outside the game's folder, with
    // its size: a case compares it before and after.
    std::vector<std::string> OutsideListing() const;

  private:
    std::filesystem::path root_, game_, outside_;
};

// How the game's start ended: "" when the mission runs, else the text of
// the error that would reach the game's fatal report.
struct Outcome {
    std::string error;
    int units = 0;  // units on the field after the battle steps
    int unitsWithModel = 0;
};

// Starts mission (a file name of "Missions", or the PA campaign's first
// mission when empty) as the game does and runs steps physics steps.
Outcome StartMission(const GameFolder& folder, const std::string& mission = "", int steps = 40);

// korvex-check over the folder: its lines, "<file>: [<group>] <message>".
std::vector<std::string> Check(const GameFolder& folder);

}  // namespace Hostile
