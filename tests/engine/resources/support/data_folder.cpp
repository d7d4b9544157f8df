/*
 * Gives a test its own temporary working directory, fills it with files, and on destruction goes
 * back to the previous directory and deletes the tree.
 */
#include "engine/resources/support/data_folder.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace KorvexTest {

namespace fs = std::filesystem;

DataFolder::DataFolder() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "korvex-resources-XXXXXX").string();
    // mkdtemp replaces the X's in this buffer, so pattern then holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::current_path(root_);
}

DataFolder::~DataFolder() {
    // The error_code overloads keep the destructor from throwing.
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(root_, ec);
}

void DataFolder::Write(std::string_view path, std::string_view content) const {
    std::string native(path);
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    fs::path full = root_ / native;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(content.data(), std::streamsize(content.size()));
}

}  // namespace KorvexTest
