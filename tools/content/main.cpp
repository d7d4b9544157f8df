// korvex-content: writes every generated asset of the default content pack
// into a run folder. The output is the same, byte for byte, on every run.
//
//   korvex-content <run folder> [--font <ttf>] [--contact-sheet <png>]
//                  [--manifest <file>]
// The manifest lists every file written, one relative path a line, so that
// the build can remove files an older generator left behind.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/content/audio.h"
#include "tools/content/contact_sheet.h"
#include "tools/content/font_sheets.h"
#include "tools/content/icon.h"
#include "tools/content/models.h"
#include "tools/content/textures.h"

#ifndef KORVEX_CONTENT_FONT
// Used only if the build does not define the macro itself. It merely seeds the font variable in
// main, so --font still overrides it at run time.
#define KORVEX_CONTENT_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
#endif

namespace {

// Returns 2 so that a bad command line can be told apart from a failed run, which exits with 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: korvex-content <run folder> [--font <ttf>] [--contact-sheet <png>] "
                 "[--manifest <file>]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, font = KORVEX_CONTENT_FONT, sheet, manifest;
    for (int i = 1; i < argc; ++i) {
        // True only while another argument follows, so ++i below never steps past argv. An option
        // given last without its value matches no branch and, as it starts with '-', ends in
        // Usage.
        const bool valued = i + 1 < argc;
        if (valued && !std::strcmp(argv[i], "--font")) {
            font = argv[++i];
        } else if (valued && !std::strcmp(argv[i], "--contact-sheet")) {
            sheet = argv[++i];
        } else if (valued && !std::strcmp(argv[i], "--manifest")) {
            manifest = argv[++i];
        } else if (argv[i][0] != '-' && out.empty()) {
            // The first bare word becomes the run folder. A second one finds out already set and
            // is refused.
            out = argv[i];
        } else {
            return Usage();
        }
    }
    if (out.empty()) return Usage();
    const auto start = std::chrono::steady_clock::now();
    try {
        // Every writer below reports to this one object. The contact sheet, manifest and totals
        // are read back from it, so they have to come after the last writer.
        content::PackWriter pack(out);
        content::WriteFontSheets(pack, font);
        content::WriteInterfaceTextures(pack);
        content::WriteTerrainTextures(pack);
        content::WriteStampTextures(pack);
        content::WriteTreeTextures(pack);
        content::WriteNewsTextures(pack);
        content::WriteParticleTextures(pack);
        content::WriteUnitTextures(pack);
        content::WriteUnitModels(pack);
        content::WriteFixedModels(pack);
        content::WriteSoundEffects(pack);
        content::WriteMusic(pack);
        content::WriteIcon(pack);
        if (!sheet.empty()) {
            const std::string bytes =
                content::EncodePng(content::ContactSheet(pack.Sheet(), pack.Models()));
            // Goes straight to the given path, not through pack. Binary mode keeps the PNG bytes
            // unchanged on platforms that translate line ends.
            if (std::FILE* f = std::fopen(sheet.c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            } else {
                throw std::runtime_error("cannot write " + sheet);
            }
        }
        if (!manifest.empty()) {
            std::string list;
            for (const std::string& file : pack.Written()) list += file + "\n";
            // Binary here as well, so each path ends in a bare newline on every platform.
            std::FILE* f = std::fopen(manifest.c_str(), "wb");
            if (!f) throw std::runtime_error("cannot write " + manifest);
            std::fwrite(list.data(), 1, list.size(), f);
            std::fclose(f);
        }
        // The steady clock is immune to changes of the system time during the run.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("korvex-content: %zu files, %.1f MB in %.2f s\n", pack.FileCount(),
                    double(pack.ByteCount()) / 1e6, seconds);
    } catch (const std::exception& e) {
        // Exceptions from the writers and the two "cannot write" throws above all end here.
        std::fprintf(stderr, "korvex-content: %s\n", e.what());
        return 1;
    }
    return 0;
}
