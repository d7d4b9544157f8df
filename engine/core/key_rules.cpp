/*
 * Builds the error for a number key whose value is not finite. It ends in ThrowText, so
 * ApplyKeyRules stops there and the rule is not applied.
 */
#include "engine/core/key_rules.h"

#include <string>

#include "engine/core/exceptions.h"

namespace I3D {

void ThrowNotFinite(const KeyPlace& place, const char* key, const char* value) {
    std::string shown = value ? value : "";
    if (shown.size() > 64) shown = shown.substr(0, 64) + "...";
    IEX::ThrowText("%s: %s=%s in group %s of %s is not a finite number", place.reader,
                   key ? key : "", shown.c_str(), place.group ? place.group : "",
                   place.file ? place.file : "");
}

}  // namespace I3D
