// The cache side of the texture manager: names to textures, in request order.
#include <cstring>
#include <string>

#include "engine/core/growable_array.h"
#include "engine/core/text_format.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"

namespace I3D {

namespace {

struct TextureCacheEntry {
    // The full requested name (before any "File" redirection); a name longer
    // than a fixed field must not collide with another sharing its prefix.
    std::string name;
    IDirect3DTexture8* texture = nullptr;
};

GrowableArray<TextureCacheEntry>& Cache() {
    static GrowableArray<TextureCacheEntry> cache;
    return cache;
}

}  // namespace

IDirect3DTexture8* TextureManager::GetTexture(const RenderContext& context, const char* name,
                                              const char* alphaName, uint32_t flags) {
    if (!name) name = "";
    GrowableArray<TextureCacheEntry>& cache = Cache();
    for (int32_t i = 0; i < cache.Count(); ++i) {
        if (EqualsNoCase(cache[i].name.c_str(), name)) return cache[i].texture;
    }
    TextureRequest request = TextureOptions::Resolve(name, alphaName, flags);
    IDirect3DTexture8* texture = nullptr;
    try {
        texture =
            Load(context.device, request.path.c_str(),
                 request.alphaPath.empty() ? nullptr : request.alphaPath.c_str(), request.flags);
    } catch (const IEX::TextException& e) {
        // A name that is no file ("Terrain") exists only through its section
        // of the options file: say so when the section gave no file.
        bool sectionName = !std::strchr(name, '.') && !std::strchr(name, '\\');
        if (!sectionName || request.path != name) throw;
        throw IEX::TextException(Format("%s (%s has no section [%s] with a File)", e.Text(),
                                        TextureOptions::kFileName, name));
    }
    cache.Append(TextureCacheEntry{name, texture});
    return texture;
}

void TextureManager::ReleaseAll() {
    GrowableArray<TextureCacheEntry>& cache = Cache();
    for (int32_t i = 0; i < cache.Count(); ++i) {
        if (cache[i].texture) cache[i].texture->Release();
    }
    cache = GrowableArray<TextureCacheEntry>();
}

int32_t TextureManager::CachedCount() {
    return Cache().Count();
}

}  // namespace I3D
