/*
 * Turns a requested texture name into the paths and flags to load it with, by laying its options
 * over what the caller passed. All requests share one options object held in a single slot: it is
 * created on first need, and can be replaced or dropped between requests.
 */
#include "engine/resources/texture_options.h"

#include "engine/core/data_path.h"
#include "engine/core/exceptions.h"
#include "engine/core/text_format.h"
#include "engine/resources/texture_flags.h"

namespace I3D {

namespace {

struct FlagSwitch {
    const char* key;
    uint32_t flag;
};

// Resolve walks this table, so a new switch needs only a row here.
constexpr FlagSwitch kSwitches[] = {
    {"AlphaColorKeyZero", AlphaColorKeyZero},
    {"AlphaCCBilinearOptimize", AlphaCCBilinearOptimize},
    {"MipMapIgnoreAlpha0", MipMapIgnoreAlpha0},
    {"MipMapAlpha60", MipMapAlpha60},
    {"GrayMipMaps", GrayMipMaps},
};

}  // namespace

// Returned by reference so that the other methods can fill, replace or empty the one static
// pointer.
std::unique_ptr<IniLoader>& TextureOptions::Slot() {
    static std::unique_ptr<IniLoader> loader;
    return loader;
}

// If reading throws, the slot stays empty and the next call tries again.
const IniLoader& TextureOptions::Loader() {
    std::unique_ptr<IniLoader>& loader = Slot();
    if (!loader) loader = std::make_unique<IniLoader>(kFileName);
    return *loader;
}

// Destroys the previous options, so a reference obtained from Loader before this call must not be
// used after it.
void TextureOptions::Use(IniLoader options) {
    Slot() = std::make_unique<IniLoader>(std::move(options));
}

void TextureOptions::Forget() {
    Slot().reset();
}

TextureRequest TextureOptions::Resolve(const char* name, const char* alphaName, uint32_t flags) {
    const IniLoader& options = Loader();
    TextureRequest request;
    request.flags = flags;

    const char* file = options.GetValue(name, "File");
    request.path = file ? file : name;
    if (file && !IsConfinedDataPath(file)) {
        IEX::ThrowText("TextureManager::Load: Couldn't open texture file: %s", file);
    }

    const char* alphaFile = options.GetValue(name, "AlphaFile");
    if (alphaFile) {
        std::optional<std::string> joined = JoinDataPath("Textures", alphaFile);
        if (!joined) {
            IEX::ThrowText("TextureManager::Load: Couldn't open alpha texture file: Textures\\%s",
                           alphaFile);
        }
        request.alphaPath = *joined;
    } else if (alphaName && *alphaName) {
        request.alphaPath = alphaName;
    }

    for (const FlagSwitch& s : kSwitches) {
        if (ParseBool(options.GetValue(name, s.key))) request.flags |= s.flag;
    }
    return request;
}

}  // namespace I3D
