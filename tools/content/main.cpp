// korvex-content: writes every generated asset of the default content pack
// into a run folder. The output is the same, byte for byte, on every run.
//
//   korvex-content <run folder> [--font <ttf>] [--contact-sheet <png>]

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
#define KORVEX_CONTENT_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"
#endif

int main(int argc, char** argv) {
    std::string out, font = KORVEX_CONTENT_FONT, sheet;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--font") && i + 1 < argc)
            font = argv[++i];
        else if (!std::strcmp(argv[i], "--contact-sheet") && i + 1 < argc)
            sheet = argv[++i];
        else if (argv[i][0] != '-' && out.empty())
            out = argv[i];
        else {
            std::fprintf(
                stderr,
                "usage: korvex-content <run folder> [--font <ttf>] [--contact-sheet <png>]\n");
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr,
                     "usage: korvex-content <run folder> [--font <ttf>] [--contact-sheet <png>]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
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
            if (std::FILE* f = std::fopen(sheet.c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            } else {
                throw std::runtime_error("cannot write " + sheet);
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("korvex-content: %zu files, %.1f MB in %.2f s\n", pack.FileCount(),
                    double(pack.ByteCount()) / 1e6, seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvex-content: %s\n", e.what());
        return 1;
    }
    return 0;
}
