// Arbitrary bytes as a DirectX text model: the reader must load it or raise
// a text, never read outside the text, recurse without limit or hang, and
// every index it keeps must address a vertex.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/resources/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Most inputs should get past the header check to reach the parser.
    std::string text = "xof 0303txt 0032";
    text.append(reinterpret_cast<const char*>(data), size);
    I3D::Model model;
    try {
        model.ReadXText(text, "fuzz.x");
    } catch (const IEX::TextException&) {
        return 0;
    }
    const auto& indices = model.Indices();
    for (int32_t i = 0; i < indices.Count(); ++i) {
        if (indices.Data()[i] >= model.Vertices().Count()) std::abort();
    }
    return 0;
}
