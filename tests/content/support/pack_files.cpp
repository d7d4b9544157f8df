/*
 * Finds the data and run folders from build-time macros, reads whole files, lists a folder's files
 * by suffix, and switches the process's working directory for the life of a WorkingDirectory
 * object.
 */
#include "content/support/pack_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace ContentTest {

std::filesystem::path DataDir() {
    return std::filesystem::path(KORVEX_SOURCE_DIR) / "data";
}

std::filesystem::path RunDir() {
    return std::filesystem::path(KORVEX_RUN_DIR);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder,
                                              const std::string& suffix) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        // The size test comes first, since the subtraction would wrap for a name shorter than the
        // suffix.
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(std::filesystem::relative(entry.path(), folder));
    }
    // Directory iteration has no fixed order.
    std::sort(files.begin(), files.end());
    return files;
}

// The old folder is saved before the switch, so nested objects must end in reverse order.
WorkingDirectory::WorkingDirectory(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

WorkingDirectory::~WorkingDirectory() {
    std::filesystem::current_path(previous_);
}

}  // namespace ContentTest
