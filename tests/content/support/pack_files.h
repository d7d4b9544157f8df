#pragma once
// Helpers for the tests of the shipped content: where the hand-written data
// and the assembled run folder are, file listing and reading, a working
// directory switched for the game's relative paths, and a headless device.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/render_context.h"
#include "support/headless_device.h"

namespace ContentTest {

std::filesystem::path DataDir();  // the source tree's data/
std::filesystem::path RunDir();   // the assembled run folder

std::string ReadBytes(const std::filesystem::path& path);
// Regular files under folder whose names end in suffix (empty: all),
// sorted, as paths relative to folder.
std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder,
                                              const std::string& suffix = "");

// The game names files relative to its own folder: tests that load through
// the game's readers run inside the folder they read.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::filesystem::path& folder);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::filesystem::path previous_;
};

// A windowed device of the headless backend on a window held in memory.
using HeadlessGpu = KorvexTest::HeadlessDevice;

}  // namespace ContentTest
