#pragma once
// korvex-check: loads a data folder the way the game does (mission library
// and the four libraries) and lists every reference that does not resolve,
// each with the file and the group it comes from.

#include <string>
#include <vector>

namespace KXCHECK {

struct Finding {
    std::string file;   // as the game names it: "Missions\pa1.ini", "Libs\Tanks.ini"
    std::string group;  // the group in that file; empty for the file as a whole
    std::string message;

    // "<file>: [<group>] <message>", or "<file>: <message>" without a group.
    std::string Line() const;
};

// Checks the data folder (the folder holding "Missions" and "Libs") and
// returns what it found, in a stable order; empty means clean.
std::vector<Finding> CheckDataFolder(const std::string& dataFolder);

}  // namespace KXCHECK
