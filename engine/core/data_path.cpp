/*
 * Maps paths as the data writes them onto files on disk, then opens, tests, lists or reads those
 * files. Access goes through ResolveDataPath, which refuses a path that climbs out, tries the
 * exact name, and only then searches the disk component by component. An empty result stands for a
 * refusal or an empty input, so callers check for it before using the path. Nothing is cached:
 * each call looks at the disk anew.
 */
#include "engine/core/data_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/text_format.h"

namespace fs = std::filesystem;

namespace I3D {
namespace {

// Empty components vanish, so "a\\b/" gives "a" and "b". A leading slash is lost too, which is why
// ResolveDataPath puts the root back itself.
std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty()) parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

std::string WithSlashes(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// The entry of dir whose name equals name without regard to case.
std::optional<std::string> FindNoCase(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    // The iterator rejects an empty path, so the working directory is spelled ".".
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> found;
    for (const auto& entry : it) {
        std::string candidate = entry.path().filename().string();
        if (EqualsNoCase(candidate, name)) {
            // Several case variants: take the smallest, so the choice is stable.
            if (!found || candidate < *found) found = candidate;
        }
    }
    return found;
}

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

bool LeavesWorkingFolder(std::string_view path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    // Depth below the starting folder: "a\..\b" runs 1, 0, 1 and stays inside, while "a\..\..\b"
    // reaches -1 and leaves.
    int depth = 0;
    for (const std::string& part : SplitComponents(path)) {
        if (part == "..") {
            if (--depth < 0) return true;
        } else if (part != ".") {
            ++depth;
        }
    }
    return false;
}

std::string ResolveDataPath(std::string_view path) {
    if (LeavesWorkingFolder(path)) return {};
    std::string direct = WithSlashes(path);
    std::error_code ec;
    // Returning the empty path here also keeps direct[0] below valid.
    if (direct.empty() || fs::exists(direct, ec)) return direct;

    bool absolute = direct[0] == '/';
    fs::path resolved = absolute ? fs::path("/") : fs::path();
    bool matching = true;
    for (const std::string& part : SplitComponents(path)) {
        fs::path next = resolved / part;
        // "." and ".." pass without a search because directory iteration skips them, so FindNoCase
        // could not find them.
        if (matching && (part == "." || part == ".." || fs::exists(next, ec))) {
            resolved = next;
            continue;
        }
        if (matching) {
            if (auto found = FindNoCase(resolved, part)) {
                resolved /= *found;
                continue;
            }
            // Below a missing component there is nothing to compare with, so the rest is appended
            // as given. With only "Libs" on disk, "libs\New\a.ini" becomes "Libs/New/a.ini".
            matching = false;
        }
        resolved = next;
    }
    return resolved.string();
}

std::FILE* OpenDataFile(std::string_view path, const char* mode) {
    std::string resolved = ResolveDataPath(path);
    if (resolved.empty()) return nullptr;
    std::error_code ec;
    if (fs::is_directory(resolved, ec)) return nullptr;
    return std::fopen(resolved.c_str(), mode);
}

bool DataFileExists(std::string_view path) {
    std::error_code ec;
    std::string resolved = ResolveDataPath(path);
    return !resolved.empty() && fs::is_regular_file(resolved, ec);
}

// Stricter than LeavesWorkingFolder: "a\..\b" is refused here although it stays inside.
bool IsConfinedDataPath(std::string_view path) {
    if (path.empty()) return true;
    if (path[0] == '/' || path[0] == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    for (const std::string& part : SplitComponents(path))
        if (part == "..") return false;
    return true;
}

std::optional<std::string> JoinDataPath(std::string_view folder, std::string_view name) {
    if (!IsConfinedDataPath(name)) return std::nullopt;
    std::string out(folder);
    out += '\\';
    out += name;
    return out;
}

// Checks nothing itself; the joined path is judged when opened. "Models" with "..\x" ends inside
// the working folder, but with "..\..\x" it resolves to nothing.
std::string DataFileName(std::string_view folder, std::string_view name) {
    std::string out(folder);
    out += '\\';
    out += name;
    return out;
}

std::vector<std::string> ListDataFiles(std::string_view folder, std::string_view suffix) {
    std::vector<std::string> names;
    std::error_code ec;
    // Needed before resolving: a refused path resolves to empty, which below means the working
    // directory and would list that instead.
    if (LeavesWorkingFolder(folder)) return names;
    std::string dir = ResolveDataPath(folder);
    fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
    if (ec) return names;
    for (const auto& entry : it) {
        if (!entry.is_regular_file(ec)) continue;
        std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() &&
            EqualsNoCase(std::string_view(name).substr(name.size() - suffix.size()), suffix))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string la = LowerAscii(a), lb = LowerAscii(b);
        // Names differing only in case fall back to their raw bytes, so their order doesn't depend
        // on the directory's.
        return la != lb ? la < lb : a < b;
    });
    return names;
}

std::optional<std::string> ReadDataFile(std::string_view path) {
    std::FILE* file = OpenDataFile(path, "rb");
    if (!file) return std::nullopt;
    std::string data;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.append(buffer, n);
    // fread returns 0 at the end and on an error alike, so the flag is read before fclose. A
    // partial read is discarded, while an empty file yields an empty string.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return data;
}

}  // namespace I3D
