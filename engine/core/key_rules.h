#pragma once
// The library readers' key dispatch: each reader lists the key names it
// knows with the conversion that stores the value into its record. Key
// names are compared without regard to letter case.

#include <cstddef>

#include "engine/core/text_format.h"

namespace I3D {

template <class Record>
struct KeyRule {
    const char* name;
    void (*apply)(Record& record, const char* value);
};

// The rule whose name matches key, or null for a key the reader ignores.
template <class Record, size_t N>
const KeyRule<Record>* FindKeyRule(const KeyRule<Record> (&rules)[N], const char* key) {
    for (const KeyRule<Record>& rule : rules)
        if (EqualsNoCase(rule.name, key)) return &rule;
    return nullptr;
}

}  // namespace I3D
