// Arbitrary bytes as a .kxm model: missing keys, short values and indices
// outside the vertices must end in the reader's text, never in a read or
// write outside the arrays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/exceptions.h"
#include "engine/core/ini_loader.h"
#include "engine/resources/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniLoader file =
        IniLoader::FromText(std::string_view(reinterpret_cast<const char*>(data), size));
    I3D::Model model;
    try {
        model.ReadKxm(file);
    } catch (const IEX::TextException&) {
        return 0;
    }
    const auto& indices = model.Indices();
    for (int32_t i = 0; i < indices.Count(); ++i) {
        if (indices.Data()[i] >= model.Vertices().Count()) std::abort();
    }
    return 0;
}
