// Generation time of the default content pack, whole and by group (the
// build runs the generator every time the pack is assembled).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "tools/content/audio.h"
#include "tools/content/font_sheets.h"
#include "tools/content/icon.h"
#include "tools/content/models.h"
#include "tools/content/textures.h"

namespace {

// Times groups of content writers, each passed to Run as a callable that fills a PackWriter. Run
// builds a new writer for every iteration and reports the size written beside the time. All
// benchmarks share one fixed scratch path, which Run removes once its loop has ended.
std::filesystem::path Scratch() {
    return std::filesystem::temp_directory_path() / "korvex_content_bench";
}

void GenerateAll(content::PackWriter& pack) {
    content::WriteFontSheets(pack, KORVEX_CONTENT_FONT);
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
    // The icon is timed only here, so the group benchmarks together cover less than the whole
    // pack.
    content::WriteIcon(pack);
}

template <typename Group>
void Run(benchmark::State& state, Group group) {
    uint64_t bytes = 0;
    for (auto _ : state) {
        // The writer is constructed and destroyed inside the loop, so both count towards the
        // measured time.
        content::PackWriter pack(Scratch());
        group(pack);
        // Overwritten rather than summed, so the counter shows one pack's size, that of the last
        // iteration.
        bytes = pack.ByteCount();
    }
    // Decimal megabytes: 2,500,000 bytes show as 2.5.
    state.counters["MB"] = double(bytes) / 1e6;
    // Runs after the loop, when timing has stopped, so deleting the files is not measured;
    // iterations before that reuse the same directory.
    std::filesystem::remove_all(Scratch());
}

void BM_WholePack(benchmark::State& state) {
    Run(state, GenerateAll);
}
BENCHMARK(BM_WholePack)->Unit(benchmark::kMillisecond);

void BM_FontSheets(benchmark::State& state) {
    Run(state, [](content::PackWriter& p) { content::WriteFontSheets(p, KORVEX_CONTENT_FONT); });
}
BENCHMARK(BM_FontSheets)->Unit(benchmark::kMillisecond);

void BM_Textures(benchmark::State& state) {
    Run(state, [](content::PackWriter& p) {
        content::WriteInterfaceTextures(p);
        content::WriteTerrainTextures(p);
        content::WriteStampTextures(p);
        content::WriteTreeTextures(p);
        content::WriteNewsTextures(p);
        content::WriteParticleTextures(p);
        content::WriteUnitTextures(p);
    });
}
BENCHMARK(BM_Textures)->Unit(benchmark::kMillisecond);

void BM_Models(benchmark::State& state) {
    Run(state, [](content::PackWriter& p) {
        content::WriteUnitModels(p);
        content::WriteFixedModels(p);
    });
}
BENCHMARK(BM_Models)->Unit(benchmark::kMillisecond);

void BM_SoundsAndMusic(benchmark::State& state) {
    Run(state, [](content::PackWriter& p) {
        content::WriteSoundEffects(p);
        content::WriteMusic(p);
    });
}
BENCHMARK(BM_SoundsAndMusic)->Unit(benchmark::kMillisecond);

}  // namespace
