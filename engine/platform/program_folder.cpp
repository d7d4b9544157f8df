/*
 * Follows the /proc/self/exe link to the program's path and changes into its folder.
 */
#include "engine/platform/program_folder.h"

#include <unistd.h>

#include <climits>
#include <string>

namespace I3D {

void EnterProgramFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return;
    // readlink adds no terminator, hence the byte held back above.
    path[n] = 0;
    std::string folder(path);
    size_t slash = folder.rfind('/');
    if (slash != std::string::npos && chdir(folder.substr(0, slash + 1).c_str()) != 0) return;
}

}  // namespace I3D
