#pragma once
// The one way data files are found and opened. Paths are written as the
// data and the code name them ("Libs\Tanks.ini", "Textures\%s"): relative
// to the working directory, with backslashes, in whatever letter case the
// designer typed. This module turns backslashes into slashes and, when the
// exact name does not exist, finds each component without regard to case.
// Nothing else rewrites paths.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace I3D {

// The path as it exists on disk, or the best match: components that exist
// in another letter case are replaced, the rest stay as given. A relative
// path that climbs out of the working directory ("Models\..\..\x")
// resolves to nothing, so every function here treats it as a file that
// does not exist: names from data are relative to the game's folder and
// must stay inside it.
std::string ResolveDataPath(std::string_view path);

// True for a relative path whose ".." components lead above the folder it
// starts from.
bool LeavesWorkingFolder(std::string_view path);

// fopen through ResolveDataPath. Reading a directory fails, as it does on
// the platform the data was written for. Writing to a name that exists in
// another letter case writes that file.
std::FILE* OpenDataFile(std::string_view path, const char* mode);

bool DataFileExists(std::string_view path);

// A name taken from a data file stays inside the game's folder tree: no
// absolute path, no drive prefix, no ".." component.
bool IsConfinedDataPath(std::string_view path);

// folder + "\" + name when name is confined; nothing otherwise.
std::optional<std::string> JoinDataPath(std::string_view folder, std::string_view name);

// The file name a library stores for a name from data: folder + "\" +
// name, the text the game shows in its messages. Whatever the name, the
// result stays inside the game's folder: ".." that climbs out of it makes
// a name no function here opens, so it fails as a file that cannot be
// opened, and an absolute or drive name becomes a name inside folder.
std::string DataFileName(std::string_view folder, std::string_view name);

// Names (without folder) of the regular files in folder whose names end in
// suffix (compared without regard to case), sorted by their lower-case
// bytes so that every file system lists them in one order.
std::vector<std::string> ListDataFiles(std::string_view folder, std::string_view suffix);

// Reads a whole file in binary; nothing when it cannot be read.
std::optional<std::string> ReadDataFile(std::string_view path);

}  // namespace I3D
