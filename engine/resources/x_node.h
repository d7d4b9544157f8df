#pragma once
// One block of a parsed DirectX text model: "Type [Name] { ... }". The whole
// file is one root block with an empty type. A tree lives only while one
// file is read.

#include <memory>
#include <string>

#include "engine/core/growable_array.h"

namespace I3D {

struct XNode {
    // Type, name and string keep at most this many characters.
    static constexpr size_t kMaxText = 1023;

    std::string type;    // the word before the opening brace; empty for the root
    std::string name;    // the optional name between type and brace
    std::string string;  // the last quoted string met directly in the block
    GrowableArray<std::unique_ptr<XNode>> children;  // nested blocks in file order
    GrowableArray<float> numbers;  // every number met directly in the block, in order
    XNode* parent = nullptr;
};

}  // namespace I3D
