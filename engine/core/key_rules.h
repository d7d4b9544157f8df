#pragma once
// The library readers' key dispatch: each reader lists the key names it
// knows with the conversion that stores the value into its record. Key
// names are compared without regard to letter case.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/core/ini_loader.h"
#include "engine/core/text_format.h"

namespace I3D {

template <class Record>
struct KeyRule {
    const char* name;
    void (*apply)(Record& record, const char* value);
    // A number key: a value that does not read as a finite number (nan,
    // inf, 1e39 for a float) is refused instead of stored.
    bool number = false;
};

// The rule whose name matches key, or null for a key the reader ignores.
template <class Record, size_t N>
const KeyRule<Record>* FindKeyRule(const KeyRule<Record> (&rules)[N], const char* key) {
    for (const KeyRule<Record>& rule : rules)
        if (EqualsNoCase(rule.name, key)) return &rule;
    return nullptr;
}

// Where a library reader is: its name for error texts, the file and the group.
struct KeyPlace {
    const char* reader;  // "TankLibrary::Load"
    const char* file;    // "Libs\Tanks.ini"
    const char* group;
};

// Raises "<reader>: <key>=<value> in group <group> of <file> is not a finite
// number" (the value cut to 64 characters).
[[noreturn]] void ThrowNotFinite(const KeyPlace& place, const char* key, const char* value);

// Applies every key of group g that a rule knows, in file order; after each
// key, known or not, on(key, rule) is called with the rule or null (the
// unit library traces every key).
template <class Record, size_t N, class AfterKey>
void ApplyKeyRules(const KeyRule<Record> (&rules)[N], const IniLoader& ini, int32_t g,
                   Record& record, const KeyPlace& place, AfterKey&& on) {
    for (int32_t k = 0; k < ini.GetKeyCount(g); ++k) {
        const char* key = ini.GetKeyName(g, k);
        const char* value = ini.GetValue(g, k);
        const KeyRule<Record>* rule = FindKeyRule(rules, key);
        if (rule) {
            if (rule->number && !std::isfinite(ParseFloat(value)))
                ThrowNotFinite(place, key, value);
            rule->apply(record, value);
        }
        on(key, rule);
    }
}

template <class Record, size_t N>
void ApplyKeyRules(const KeyRule<Record> (&rules)[N], const IniLoader& ini, int32_t g,
                   Record& record, const KeyPlace& place) {
    ApplyKeyRules(rules, ini, g, record, place, [](const char*, const KeyRule<Record>*) {});
}

}  // namespace I3D
