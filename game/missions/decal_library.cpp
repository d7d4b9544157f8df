/*
 * Turns the groups of the decal INI file into decal types and hands them out by their position in
 * the file. Bind loads the file on first use and then looks the index up, so a caller needs no
 * separate loading step. Read parses group after group into one scratch record, stores it and
 * reuses it for the next group.
 */
#include "game/missions/decal_library.h"

#include "engine/core/key_rules.h"
#include "engine/core/text_format.h"

namespace IGAME {
namespace {

const char* GroupName(const IniLoader& ini, int32_t g) {
    const char* name = ini.GetGroupName(g);
    return name ? name : "";
}

using Rule = I3D::KeyRule<DecalType>;

#define FLOAT_KEY(key, field)                                                        \
    {                                                                                \
        key, [](DecalType& t, const char* v) { t.field = I3D::ParseFloat(v); }, true \
    }

const Rule kRules[] = {
    FLOAT_KEY("Bounds1X", bounds1X),
    FLOAT_KEY("Bounds1Z", bounds1Z),
    FLOAT_KEY("Bounds2X", bounds2X),
    FLOAT_KEY("Bounds2Z", bounds2Z),
    FLOAT_KEY("Bounds3X", bounds3X),
    FLOAT_KEY("Bounds3Z", bounds3Z),
    FLOAT_KEY("Bounds4X", bounds4X),
    FLOAT_KEY("Bounds4Z", bounds4Z),
    FLOAT_KEY("CenterX", centerX),
    FLOAT_KEY("CenterZ", centerZ),
    {"Texture", [](DecalType& t, const char* v) { t.texture = v; }},
    {"Name", [](DecalType& t, const char* v) { t.name = v; }},
    {"ID", [](DecalType& t, const char* v) { t.id = I3D::ParseInt(v); }},
};

#undef FLOAT_KEY

}  // namespace

void DecalType::ResetDefaults() {
    // Centre and id survive the reset while the rest returns to the defaults: after a group with
    // CenterX=64, a group without that key also gets 64.
    DecalType fresh;
    fresh.centerX = centerX;
    fresh.centerZ = centerZ;
    fresh.id = id;
    *this = fresh;
}

DecalLibrary& DecalLibrary::Process() {
    static DecalLibrary library;
    return library;
}

void DecalLibrary::EnsureLoaded() {
    if (loaded_) return;
    Read(IniLoader(fileName_.c_str()), fileName_.c_str());
}

void DecalLibrary::Read(const IniLoader& ini, const char* fileName) {
    // Set before parsing, so an error in a later group does not make the next Bind append the
    // earlier groups again.
    loaded_ = true;
    DecalType scratch;
    for (int32_t g = 0; g < ini.GetGroupCount(); ++g) {
        scratch.ResetDefaults();
        I3D::ApplyKeyRules(kRules, ini, g, scratch,
                           {"DecalLibrary::Load", fileName, GroupName(ini, g)});
        // The count is the next free index, which keeps file order.
        int64_t index = types_.Count();
        if (index <= INT32_MAX) types_.Store(int32_t(index), scratch, GroupName(ini, g));
    }
}

const DecalType& DecalLibrary::Bind(int64_t index) {
    EnsureLoaded();
    return types_.Get(index);
}

}  // namespace IGAME
