// Arbitrary bytes as the credits file: it is read whole, scrolled for a
// long while and drawn with the game's font on the headless device (the
// font's pictures are missing in the scratch folder, so drawing may end in
// the texture manager's text). Nothing may crash, hang or read outside.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/exceptions.h"
#include "engine/resources/texture_manager.h"
#include "game/app/credits.h"
#include "support/fuzz_files.h"
#include "support/headless.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KorvexFuzz::EnterScratchFolder();
    KorvexFuzz::HeadlessContext();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KorvexFuzz::MemoryFile file(std::string_view(reinterpret_cast<const char*>(data), size));
    KX::CreditsScroller credits;
    credits.Load(file.Name());
    if (credits.Text().size() != size) std::abort();  // read whole, as it stands
    for (int i = 0; i < 2000; ++i) credits.Advance(0.5f);
    if (!std::isfinite(credits.Scroll()) || credits.Scroll() < 0) std::abort();
    try {
        credits.Render(KorvexFuzz::HeadlessContext(), 0.05f);
    } catch (const IEX::TextException&) {
    } catch (const IEX::PrefixException&) {
    }
    I3D::TextureManager::ReleaseAll();
    return 0;
}
