// Texture options and the texture manager over them: an input is
// "Textures\Textures.ini", a colour bitmap and an alpha bitmap. Every
// request (the options' own sections, the bitmap by name with its alpha
// image guessed from the name, the alpha image named by AlphaFile) must end
// in a texture with its whole mip chain or in a text, never read outside a
// file or a level, and leave no texture behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/exceptions.h"
#include "engine/core/ini_loader.h"
#include "engine/resources/bitmap.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "support/fuzz_files.h"
#include "support/headless.h"

namespace {

// Larger than the bitmap target allows, still quick enough to search: a
// 1024 x 1024 picture with its mips.
constexpr int64_t kMaxFuzzTexels = 1 << 20;

// Files too large to decode in reasonable time are left out (written empty).
std::string_view Bounded(std::string_view bytes) {
    I3D::Bitmap bitmap;
    if (I3D::Bitmap::Parse(bytes, bitmap) == I3D::BitmapStatus::Ok &&
        int64_t(bitmap.Width()) * bitmap.Height() > kMaxFuzzTexels)
        return {};
    return bytes;
}

void Request(const char* name, uint32_t flags) {
    try {
        I3D::TextureManager::GetTexture(KorvexFuzz::HeadlessContext(), name, nullptr, flags);
    } catch (const IEX::TextException&) {
    } catch (const IEX::PrefixException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KorvexFuzz::EnterScratchFolder();
    KorvexFuzz::HeadlessContext();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto files = KorvexFuzz::SplitFiles(data, size, 3);
    KorvexFuzz::WriteFile("Textures/Textures.ini", files[0]);
    KorvexFuzz::WriteFile("Textures/a.bmp", Bounded(files[1]));
    KorvexFuzz::WriteFile("Textures/a_alpha.bmp", Bounded(files[2]));
    uint32_t flags = size > 0 ? uint32_t(data[0]) * 0x0101u : 0;

    I3D::TextureOptions::Forget();
    I3D::TextureOptions::Use(IniLoader("Textures\\Textures.ini"));
    const IniLoader options("Textures\\Textures.ini");
    for (int32_t g = 0; g < options.GetGroupCount() && g < 4; ++g)
        if (const char* name = options.GetGroupName(g)) Request(name, flags);
    Request("Textures\\a.bmp", flags);
    Request("Textures\\A.BMP", flags);
    I3D::TextureManager::ReleaseAll();
    I3D::TextureOptions::Forget();
    return 0;
}
