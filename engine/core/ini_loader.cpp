/*
 * Parses INI-dialect text once into groups, keys and values, then answers lookups from that
 * memory. Parse draws lines from LineReader, cuts comments, tracks the current group and hands
 * each decoded value to StoreValue; a quoted value may draw further lines from the same reader.
 * GroupIndex and StoreValue keep a hash index in step with the stored groups, and it is dropped
 * when parsing ends. Getters for names and values return pointers into the loader's own strings,
 * valid only while the loader lives unchanged.
 */
#include "engine/core/ini_loader.h"

#include <unordered_map>
#include <vector>

#include "engine/core/data_path.h"
#include "engine/core/exceptions.h"
#include "engine/core/text_format.h"

namespace {

// The reading buffer of the format is 1024 bytes: a line holds at most 1023
// characters, and the rest of a longer line is read as the next line.
constexpr size_t kMaxLine = 1023;

// Splits the file into the lines the format's line reader would see. Text
// mode: a carriage return before a line feed is dropped.
class LineReader {
  public:
    explicit LineReader(std::string_view content) : content_(content) {}

    // False means no text is left; an empty line still returns true. A carriage return without a
    // line feed after it stays in the line.
    bool Next(std::string& line) {
        if (pos_ >= content_.size()) return false;
        line.clear();
        while (pos_ < content_.size() && line.size() < kMaxLine) {
            char c = content_[pos_];
            if (c == '\r' && pos_ + 1 < content_.size() && content_[pos_ + 1] == '\n') {
                ++pos_;
                continue;
            }
            ++pos_;
            if (c == '\n') return true;
            line += c;
        }
        // A full buffer: what follows, even a lone line feed, is the next line.
        return true;
    }

  private:
    std::string_view content_;
    size_t pos_ = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Changes A to Z only, so bytes outside ASCII stay as they are and must match exactly in the
// index.
std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

}  // namespace

// Name lookups while reading, so that a file with many keys reads in linear
// time; the loader's own lookups stay the plain scans of the format.
struct IniLoader::ParseIndex {
    std::unordered_map<std::string, int32_t> groups;
    // Entry i maps the lower-cased key names of groups_[i] to their positions in that group's
    // keys.
    std::vector<std::unordered_map<std::string, int32_t>> keys;
};

std::string DecodeIniEscapes(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // The pair is tested before the hex form, so \\41 gives the text \41, while \41 alone
        // gives A (4 * 16 + 1 = 65).
        if (c == '\\' && i + 1 < value.size() && value[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        // Both digits must be present: a value ending in \4 keeps those two characters.
        if (c == '\\' && i + 2 < value.size()) {
            int high = HexDigit(value[i + 1]), low = HexDigit(value[i + 2]);
            if (high >= 0 && low >= 0) {
                char byte = char(high * 16 + low);
                if (byte == '\0') break;
                out += byte;
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

IniLoader::IniLoader(const char* fileName) {
    auto content = I3D::ReadDataFile(fileName ? fileName : "");
    if (!content)
        throw IEX::TextException(
            I3D::Format("IniLoader::IniLoader: couldn't open file %s", fileName ? fileName : ""));
    Parse(*content);
}

IniLoader IniLoader::FromText(std::string_view text) {
    IniLoader loader;
    loader.Parse(text);
    return loader;
}

void IniLoader::Parse(std::string_view content) {
    LineReader reader(content);
    ParseIndex index;
    // An index, not an address: appending a group may move the others.
    int32_t current = -1;
    std::string line;
    while (reader.Next(line)) {
        // The cut comes before the quotes are looked at, so it applies to a quoted value's first
        // line too. Continuation lines are read further down and keep their semicolons.
        size_t semicolon = line.find(';');
        if (semicolon != std::string::npos) line.resize(semicolon);
        if (line.empty()) continue;

        // The bracket must be the first character. A header without a closing bracket is skipped,
        // and the keys after it still go to the previous group.
        if (line[0] == '[') {
            size_t close = line.find(']');
            if (close == std::string::npos) continue;
            // For [Tank] the closing bracket is at 5, so four characters from position 1 are
            // taken. A name seen before makes its earlier group current again.
            current = GroupIndex(index, line.substr(1, close - 1));
            continue;
        }

        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Keys ahead of the first header go to a group with an empty name, created only when such
        // a key turns up.
        if (current < 0) current = GroupIndex(index, "");

        std::string name(TrimBlanks(std::string_view(line).substr(0, equals)));
        std::string_view raw = std::string_view(line).substr(equals + 1);
        while (!raw.empty() && IsBlank(raw.front())) raw.remove_prefix(1);
        // Blanks before the quote are already gone, so those after it belong to the value.
        // Trailing blanks are trimmed next, which leaves a closing quote as the last character.
        bool quoted = !raw.empty() && raw.front() == '"';
        if (quoted) raw.remove_prefix(1);
        while (!raw.empty() && IsBlank(raw.back())) raw.remove_suffix(1);

        std::string value(raw);
        if (quoted) {
            // From "abc" the text abc" is left here and loses its last character. A lone opening
            // quote leaves nothing and counts as an empty value.
            if (value.empty() || value.back() == '"') {
                if (!value.empty()) value.pop_back();
            } else {
                // The value runs on until a line that holds a double quote.
                bool closed = false;
                std::string next;
                while (reader.Next(next)) {
                    // Each continuation line is joined with a line feed, the closing one included:
                    // "x followed by y" gives x, a line feed, y. Text after the closing quote is
                    // dropped.
                    value += '\n';
                    size_t quote = next.find('"');
                    if (quote != std::string::npos) {
                        value.append(next, 0, quote);
                        closed = true;
                        break;
                    }
                    value += next;
                }
                // The file ended inside the quotes: the key is not stored, and no lines are left
                // to parse.
                if (!closed) break;
            }
        }
        // Decoding comes last, so \22 can put a double quote and \3b a semicolon into a value
        // without ending it.
        StoreValue(index, current, std::move(name), DecodeIniEscapes(value));
    }
}

int32_t IniLoader::GroupIndex(ParseIndex& index, const std::string& name) {
    // The count is the position a new group will take; for a known name the stored position wins.
    // Groups and index.keys must grow together, or later positions would name the wrong entry.
    auto [it, added] = index.groups.try_emplace(LowerAscii(name), groups_.Count());
    if (added) {
        IniGroup group;
        group.name = name;
        groups_.Append(std::move(group));
        index.keys.emplace_back();
    }
    return it->second;
}

void IniLoader::StoreValue(ParseIndex& index, int32_t group, std::string name, std::string value) {
    // This reference holds because no group is appended while it is in use.
    IniGroup& g = groups_[group];
    auto [it, added] = index.keys[size_t(group)].try_emplace(LowerAscii(name), g.keys.Count());
    if (!added) {
        // A repeated key keeps its first position and spelling and only gains a value.
        g.keys[it->second].values.Append(std::move(value));
        return;
    }
    IniKey key;
    key.name = std::move(name);
    // Each key is stored with at least one value; the getters rely on this when they read
    // values[0], which aborts on an empty const array.
    key.values.Append(std::move(value));
    g.keys.Append(std::move(key));
}

const IniGroup* IniLoader::FindGroup(const char* name) const {
    if (!name) return nullptr;
    for (const IniGroup& group : groups_)
        if (I3D::EqualsNoCase(group.name, name)) return &group;
    return nullptr;
}

// The range test must come first, since the const array operator aborts outside the range instead
// of returning null.
const IniGroup* IniLoader::GroupAt(int32_t index) const {
    return groups_.InRange(index) ? &groups_[index] : nullptr;
}

const IniKey* IniLoader::FindKey(const IniGroup& group, const char* name) {
    if (!name) return nullptr;
    for (const IniKey& key : group.keys)
        if (I3D::EqualsNoCase(key.name, name)) return &key;
    return nullptr;
}

const IniKey* IniLoader::KeyAt(const IniGroup& group, int32_t index) {
    // Checked here as well: a caller that forgets the range gets "empty".
    return group.keys.InRange(index) ? &group.keys[index] : nullptr;
}

const char* IniLoader::GetGroupName(int32_t group) const {
    const IniGroup* g = GroupAt(group);
    return g ? g->name.c_str() : nullptr;
}

// A missing group counts as zero keys, so a loop over its keys simply does not run.
int32_t IniLoader::GetKeyCount(const char* group) const {
    const IniGroup* g = FindGroup(group);
    return g ? g->keys.Count() : 0;
}

int32_t IniLoader::GetKeyCount(int32_t group) const {
    const IniGroup* g = GroupAt(group);
    return g ? g->keys.Count() : 0;
}

const char* IniLoader::GetKeyName(const char* group, int32_t key) const {
    const IniGroup* g = FindGroup(group);
    const IniKey* k = g ? KeyAt(*g, key) : nullptr;
    return k ? k->name.c_str() : nullptr;
}

const char* IniLoader::GetKeyName(int32_t group, int32_t key) const {
    const IniGroup* g = GroupAt(group);
    const IniKey* k = g ? KeyAt(*g, key) : nullptr;
    return k ? k->name.c_str() : nullptr;
}

// Null means that the group or key is missing; a key with nothing after its equals sign gives an
// empty text instead.
const char* IniLoader::GetValue(const char* group, const char* key) const {
    const IniGroup* g = FindGroup(group);
    const IniKey* k = g ? FindKey(*g, key) : nullptr;
    return k ? k->values[0].c_str() : nullptr;
}

const char* IniLoader::GetValue(const char* group, int32_t key) const {
    const IniGroup* g = FindGroup(group);
    const IniKey* k = g ? KeyAt(*g, key) : nullptr;
    return k ? k->values[0].c_str() : nullptr;
}

const char* IniLoader::GetValue(int32_t group, const char* key) const {
    const IniGroup* g = GroupAt(group);
    const IniKey* k = g ? FindKey(*g, key) : nullptr;
    return k ? k->values[0].c_str() : nullptr;
}

const char* IniLoader::GetValue(int32_t group, int32_t key) const {
    const IniGroup* g = GroupAt(group);
    const IniKey* k = g ? KeyAt(*g, key) : nullptr;
    return k ? k->values[0].c_str() : nullptr;
}

const I3D::GrowableArray<std::string>* IniLoader::GetValues(int32_t group, const char* key) const {
    const IniGroup* g = GroupAt(group);
    const IniKey* k = g ? FindKey(*g, key) : nullptr;
    return k ? &k->values : nullptr;
}
