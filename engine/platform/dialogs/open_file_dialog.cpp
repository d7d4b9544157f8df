/*
 * Answers the Windows open-file call by running the zenity program and reading the chosen path
 * from its standard output. The request's title, folder and filter become command-line arguments;
 * the answer is made relative, given a default extension, checked and copied into the caller's
 * buffer. A scripted answer, when active, replaces the chooser but takes the same way through
 * Deliver.
 */
#include "engine/platform/dialogs/open_file_dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/data_path.h"
#include "engine/platform/dialogs/win_dialogs.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// active with no path is a scripted cancel, while inactive means that the real chooser is asked.
struct ScriptedAnswer {
    bool active = false;
    std::optional<std::string> path;
};

ScriptedAnswer& Scripted() {
    static ScriptedAnswer answer;
    return answer;
}

// "*.BMP" matches x.bmp as well: the chooser's patterns count letter case,
// the dialog's do not.
std::string AnyCase(const std::string& pattern) {
    std::string out;
    for (char c : pattern) {
        // The character functions are undefined for negative values, which a plain char above 0x7F
        // may have.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            out += '[';
            // "*.BMP" comes out as "*.[Bb][Mm][Pp]"; everything but letters is copied.
            out += char(std::toupper(u));
            out += char(std::tolower(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// "name|patterns" for the filter pair that the index chooses (1-based; 0
// takes the first).
std::optional<std::string> ChooserFilter(const OPENFILENAMEA& dialog) {
    if (!dialog.lpstrFilter) return std::nullopt;
    // The filter is a run of zero-terminated strings, name and patterns in turn, closed by an
    // empty name. "Images", "*.BMP;*.tga" gives "Images | *.[Bb][Mm][Pp] *.[Tt][Gg][Aa]".
    const char* p = dialog.lpstrFilter;
    const DWORD wanted = dialog.nFilterIndex ? dialog.nFilterIndex : 1;
    for (DWORD index = 1; *p; ++index) {
        const std::string name = p;
        p += name.size() + 1;
        const std::string patterns = p;
        p += patterns.size() + 1;
        // Skipped only after p has passed both strings, so that it stands at the next pair's name.
        if (index != wanted) continue;
        std::string joined;
        size_t start = 0;
        while (start <= patterns.size()) {
            size_t end = patterns.find(';', start);
            if (end == std::string::npos) end = patterns.size();
            // Empty pieces, as from a trailing semicolon, add nothing.
            if (end > start) {
                if (!joined.empty()) joined += ' ';
                joined += AnyCase(patterns.substr(start, end - start));
            }
            start = end + 1;
        }
        return name + " | " + joined;
    }
    // An index beyond the last pair ends here, and the chooser then gets no filter.
    return std::nullopt;
}

// Runs the chooser and gives what it printed; nothing when it could not be
// started or was cancelled.
std::optional<std::string> RunChooser(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    // Both ends close themselves when the child starts its program; the copy that dup2 makes on
    // its standard output does not inherit that flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // The chooser's own complaints are not the program's.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // These pointers reach into the caller's strings, which must stay unchanged until the spawn is
    // done.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go first: while it is open, the read below would never see the
    // end of the output.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    // The output is drained before waiting for the child, which could otherwise block on a full
    // pipe and never exit.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        output.append(buffer, size_t(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    // Waits even after a failed read, so the ended child does not stay behind as a zombie; an
    // interrupting signal just repeats the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A chooser killed by a signal or ending with a nonzero status counts as cancelled, whatever
    // it printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    if (output.empty()) return std::nullopt;
    return output;
}

// Below the working directory the path becomes relative to it.
std::string RelativeToWorkingDirectory(const std::string& path) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) return path;
    const fs::path chosen = fs::path(path).lexically_normal();
    const fs::path relative = chosen.lexically_relative(cwd);
    // From /work/data, /work/data/tex/a.bmp becomes tex/a.bmp, while /work/other/a.bmp would need
    // a leading ".." and stays absolute. The comparison is by text alone, so links are not
    // resolved.
    if (relative.empty() || *relative.begin() == "..") return path;
    return relative.generic_string();
}

std::string WithDefaultExtension(std::string path, const char* extension) {
    if (!extension || !*extension) return path;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "maps.v1/level" with "bmp" becomes
    // "maps.v1/level.bmp", and "level.tga" stays as it is.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        path += std::string(".") + extension;
    return path;
}

BOOL Deliver(OPENFILENAMEA* dialog, std::string path) {
    // The extension comes before the existence check, so the name tested is the one delivered.
    path = WithDefaultExtension(RelativeToWorkingDirectory(path), dialog->lpstrDefExt);
    std::error_code ec;
    if ((dialog->Flags & OFN_FILEMUSTEXIST) && !fs::is_regular_file(path, ec)) return FALSE;
    // The extra one is for the terminating zero: 259 characters need a buffer of 260. A path that
    // does not fit is refused whole, with the buffer untouched.
    if (!dialog->lpstrFile || path.size() + 1 > dialog->nMaxFile) return FALSE;
    std::memcpy(dialog->lpstrFile, path.c_str(), path.size() + 1);
    const size_t slash = path.find_last_of('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    dialog->nFileOffset = WORD(name);
    // For "tex/wall.bmp" the name starts at 4 and the extension at 9. Without a dot in the name,
    // the extension offset points at the terminating zero.
    dialog->nFileExtension = WORD(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
    return TRUE;
}

}  // namespace

namespace I3D {

void AnswerOpenFileDialogsForTests(std::optional<std::string> path) {
    // Stays in force for every later dialog until it is replaced or reset.
    Scripted() = {true, std::move(path)};
}

void ResetOpenFileDialogAnswerForTests() {
    Scripted() = {};
}

std::optional<std::vector<std::string>> FileChooserArguments(const OPENFILENAMEA& dialog) {
    std::vector<std::string> args = {"zenity", "--file-selection"};
    if (dialog.lpstrTitle) args.push_back(std::string("--title=") + dialog.lpstrTitle);
    std::error_code ec;
    // The working directory is the starting folder unless the request names one.
    fs::path folder = fs::current_path(ec);
    if (dialog.lpstrInitialDir && *dialog.lpstrInitialDir)
        folder = fs::absolute(ResolveDataPath(dialog.lpstrInitialDir), ec);
    // Appending an empty name ends the path in a slash, so the chooser opens the folder rather
    // than selecting it in its parent.
    if (!folder.empty()) args.push_back("--filename=" + (folder / "").string());
    if (auto filter = ChooserFilter(dialog)) args.push_back("--file-filter=" + *filter);
    return args;
}

}  // namespace I3D

BOOL GetOpenFileNameA(OPENFILENAMEA* dialog) {
    if (!dialog) return FALSE;
    // Comes before DialogsCanAsk, so a scripted answer does not depend on whether a dialog could
    // be shown.
    if (Scripted().active) return Scripted().path ? Deliver(dialog, *Scripted().path) : FALSE;
    if (!I3D::DialogsCanAsk()) return FALSE;
    const auto arguments = I3D::FileChooserArguments(*dialog);
    if (!arguments) return FALSE;
    const std::optional<std::string> chosen = RunChooser(*arguments);
    // The caller gets the same FALSE for a cancel, a chooser that did not start and a path that
    // Deliver refuses.
    return chosen ? Deliver(dialog, *chosen) : FALSE;
}
