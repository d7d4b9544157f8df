#pragma once
// The decal library: the decal types of "Libs\Decals.ini" in file order
// (entry 0 is the first group; the groups' own "ID" is stored, not used).
// Mission decals bind to an entry by that index and keep the reference for
// the whole run, so entries never move; an index without an entry binds the
// shared default entry (empty texture).

#include <cstdint>
#include <string>

#include "engine/core/fixed_text.h"
#include "engine/core/ini_loader.h"
#include "engine/core/record_table.h"

namespace IGAME {

struct DecalType {
    // The outline in texels of the bitmap; only the first three points give
    // the stamped extent, the fourth is stored.
    float bounds1X = -128.0f, bounds1Z = -128.0f;
    float bounds2X = 128.0f, bounds2Z = -128.0f;
    float bounds3X = -128.0f, bounds3Z = 128.0f;
    float bounds4X = 128.0f, bounds4Z = 128.0f;
    // No default in the file format: 0 for the first group, otherwise the
    // previous group's value.
    float centerX = 0, centerZ = 0;
    I3D::Text1024 texture;  // a file name inside "Textures"
    I3D::Text1024 name;
    int32_t id = 0;

    void ResetDefaults();
};

class DecalLibrary {
  public:
    static constexpr const char* kFileName = "Libs\\Decals.ini";

    explicit DecalLibrary(std::string fileName = kFileName) : fileName_(std::move(fileName)) {}

    // The one library of the process, read from "Libs\Decals.ini".
    static DecalLibrary& Process();

    // Reads the file the first time; later calls do nothing. Raises the INI
    // reader's text exception when the file cannot be read (and tries again
    // at the next call).
    void EnsureLoaded();
    // Appends the groups of an already-read file and counts as loaded
    // (tests, tools).
    // fileName names it in error texts: a number key whose value is not a
    // finite number raises "DecalLibrary::Load: <key>=<value> in group
    // <group> of <file> is not a finite number".
    void Read(const IniLoader& ini, const char* fileName = kFileName);
    bool IsLoaded() const { return loaded_; }
    const std::string& FileName() const { return fileName_; }

    // Reads the library if needed and returns the entry at index, or the
    // default entry when there is none.
    const DecalType& Bind(int64_t index);
    const DecalType& Get(int64_t index) const { return types_.Get(index); }
    bool IsDefined(int64_t index) const { return types_.IsDefined(index); }
    const I3D::RecordTable<DecalType>& Types() const { return types_; }
    int64_t Count() const { return types_.Count(); }

  private:
    std::string fileName_;
    bool loaded_ = false;
    I3D::RecordTable<DecalType> types_;
};

}  // namespace IGAME
