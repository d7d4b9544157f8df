#pragma once
// Helpers for the targets that read files by name: a scratch folder of the
// fuzzing process's own as the working directory, inputs cut into several
// files, and a device-less way to hand bytes to readers that open paths.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace KorvexFuzz {

// What the seed builder writes between the files of one input.
inline constexpr std::string_view kFileSeparator = "\n##KORVEX-FILE##\n";

// The input cut at every separator; always at least `count` parts (missing
// ones empty), the last part keeps any further separators.
inline std::vector<std::string_view> SplitFiles(const uint8_t* data, size_t size, size_t count) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        size_t at = rest.find(kFileSeparator);
        if (at == std::string_view::npos) break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kFileSeparator.size());
    }
    parts.push_back(rest);
    parts.resize(count);
    return parts;
}

// Makes a fresh folder under the system's temporary folder the working
// directory, so that relative data names land in it and nowhere else.
inline void EnterScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) std::abort();
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path().empty()
                                            ? std::filesystem::path(".")
                                            : std::filesystem::path(path).parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// An in-memory file whose name ("/proc/self/fd/N") any reader can open.
class MemoryFile {
  public:
    explicit MemoryFile(std::string_view bytes) : fd_(memfd_create("korvex-fuzz", 0)) {
        if (fd_ < 0) std::abort();
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) std::abort();
            done += size_t(n);
        }
        name_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const char* Name() const { return name_.c_str(); }

  private:
    int fd_;
    std::string name_;
};

}  // namespace KorvexFuzz
