// Arbitrary bytes as an INI file: the reader must never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/ini_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniLoader ini =
        IniLoader::FromText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int32_t g = 0; g < ini.GetGroupCount(); ++g) {
        const char* name = ini.GetGroupName(g);
        for (int32_t k = 0; k < ini.GetKeyCount(g); ++k) {
            (void)ini.GetValue(name, ini.GetKeyName(g, k));
            (void)ini.GetValue(g, k);
        }
    }
    return 0;
}
