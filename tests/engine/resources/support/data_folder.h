#pragma once
// A fresh working directory for a test: data files are written into it and
// the previous working directory comes back when the folder goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace KorvexTest {

class DataFolder {
  public:
    DataFolder();
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // Writes a file; "\" in path separates folders, which are made as needed.
    void Write(std::string_view path, std::string_view content) const;
    const std::filesystem::path& Root() const { return root_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path root_;
};

}  // namespace KorvexTest
