#pragma once
// The reader of every INI-dialect data file. It reads the whole file when
// constructed and answers from memory; values are handed out as text and
// converted by the reader that owns the file. Group and key names are
// compared without regard to case. Getters return null for "empty".

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/growable_array.h"

struct IniKey {
    std::string name;
    // Every value given to the key in its group; all getters return the first.
    I3D::GrowableArray<std::string> values;
};

struct IniGroup {
    std::string name;
    I3D::GrowableArray<IniKey> keys;
};

class IniLoader {
  public:
    // Reads fileName ("Libs\Tanks.ini"); raises the text exception
    // "IniLoader::IniLoader: couldn't open file %s" when it cannot be opened.
    explicit IniLoader(const char* fileName);
    // Parses text already in memory, as if it were the file's content.
    static IniLoader FromText(std::string_view text);

    int32_t GetGroupCount() const { return groups_.Count(); }
    const char* GetGroupName(int32_t group) const;

    int32_t GetKeyCount(const char* group) const;
    int32_t GetKeyCount(int32_t group) const;

    const char* GetKeyName(const char* group, int32_t key) const;
    const char* GetKeyName(int32_t group, int32_t key) const;

    const char* GetValue(const char* group, const char* key) const;
    const char* GetValue(const char* group, int32_t key) const;
    const char* GetValue(int32_t group, const char* key) const;
    const char* GetValue(int32_t group, int32_t key) const;

    // Every value of a repeated key, in file order (null when missing).
    const I3D::GrowableArray<std::string>* GetValues(int32_t group, const char* key) const;

  private:
    IniLoader() = default;
    void Parse(std::string_view content);
    struct ParseIndex;
    // The index of the group with that name, appended when it is new.
    int32_t GroupIndex(ParseIndex& index, const std::string& name);
    void StoreValue(ParseIndex& index, int32_t group, std::string name, std::string value);

    const IniGroup* FindGroup(const char* name) const;
    const IniGroup* GroupAt(int32_t index) const;
    static const IniKey* FindKey(const IniGroup& group, const char* name);
    static const IniKey* KeyAt(const IniGroup& group, int32_t index);

    I3D::GrowableArray<IniGroup> groups_;
};

// Escape decoding of a value: "\\" gives one backslash, "\hh" the byte of two
// hexadecimal digits; every other backslash stays. A decoded zero byte ends
// the text.
std::string DecodeIniEscapes(std::string_view value);
