#pragma once
// The per-texture options of "Textures\Textures.ini": one section per
// requested name. The file is read on first use rather than during static
// initialisation, so that a missing file ends the program through the
// normal fatal report instead of before it can report anything.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/ini_loader.h"

namespace I3D {

// What a cached request turns into once its options are applied.
struct TextureRequest {
    std::string path;       // the bitmap to load
    std::string alphaPath;  // empty: none given
    uint32_t flags = 0;
};

class TextureOptions {
  public:
    static constexpr const char* kFileName = "Textures\\Textures.ini";

    // The options file, read the first time it is asked for and kept for the
    // rest of the run. A file that cannot be read raises the INI reader's text.
    static const IniLoader& Loader();
    // Uses these options from now on instead of the file (tools and tests).
    static void Use(IniLoader options);
    // Forgets what was read, so that the next use reads the file again.
    static void Forget();

    // The request for a name: "File" replaces the path (taken as it stands,
    // so it must stay inside the game's folders); "AlphaFile" names the alpha
    // bitmap inside "Textures" and overrides alphaName; the five switches
    // can only add flags. Raises "TextureManager::Load: Couldn't open
    // texture file: %s" (or "... alpha texture file ...") for a path that
    // leaves the game's folders.
    static TextureRequest Resolve(const char* name, const char* alphaName, uint32_t flags);

  private:
    static std::unique_ptr<IniLoader>& Slot();
};

}  // namespace I3D
