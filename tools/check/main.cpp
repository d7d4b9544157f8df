// korvex-check [data-folder]: lists every broken reference of the data in
// data-folder (default: the current folder). Exit status 0 only when clean.

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/check/data_checker.h"

int main(int argc, char** argv) {
    if (argc > 2 ||
        (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")))) {
        std::fprintf(stderr, "usage: korvex-check [data-folder]\n");
        return 2;
    }
    std::string folder = argc == 2 ? argv[1] : ".";
    std::vector<KXCHECK::Finding> findings = KXCHECK::CheckDataFolder(folder);
    for (const KXCHECK::Finding& f : findings) std::printf("%s\n", f.Line().c_str());
    if (findings.empty()) {
        std::printf("korvex-check: %s is clean\n", folder.c_str());
        return 0;
    }
    std::printf("korvex-check: %zu problem%s in %s\n", findings.size(),
                findings.size() == 1 ? "" : "s", folder.c_str());
    return 1;
}
