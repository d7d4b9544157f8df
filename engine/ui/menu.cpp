// Reading a menu file and laying out its entries.
#include "engine/ui/menu.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/core/data_path.h"
#include "engine/core/exceptions.h"
#include "engine/core/ini_loader.h"
#include "engine/core/text_format.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/screen_overlay.h"

namespace I3D {

namespace {

// Menu key names must match exactly, unlike the reader's own lookups.
const char* ExactValue(const IniLoader& file, int32_t group, const char* key) {
    const int32_t keys = file.GetKeyCount(group);
    for (int32_t k = 0; k < keys; ++k) {
        const char* name = file.GetKeyName(group, k);
        // The first key with this exact name wins when a group repeats it. Null means the key is
        // missing, which callers keep apart from a key that is there.
        if (name && std::strcmp(name, key) == 0) return file.GetValue(group, k);
    }
    return nullptr;
}

// A value that is missing or not a finite number keeps the default.
float ReadFloat(const char* value, float fallback) {
    if (!value) return fallback;
    // atof gives 0 for text that does not begin with a number, so "abc" reads as 0. Texts such as
    // "inf" and "nan" take the fallback.
    const float v = float(std::atof(value));
    return std::isfinite(v) ? v : fallback;
}

bool ReadBool(const char* value) {
    return value && EqualsNoCase(value, "true");
}

// Returns the first group of that name, or -1 without one. LayOutEntries skips every group so
// named, so keys in a second one are read nowhere.
int32_t FindProperties(const IniLoader& file) {
    for (int32_t g = 0; g < file.GetGroupCount(); ++g) {
        if (EqualsNoCase(file.GetGroupName(g), "Properties")) return g;
    }
    return -1;
}

// Turns a written backslash and "n" into one line feed. A backslash before another character, or
// at the very end, stays as it is. The result is never longer than the input, so one reserve is
// enough.
std::string WithLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "<key>" asks the data interface; no interface or no answer shows nothing.
std::string ShownText(std::string_view written, DataInterface* data) {
    // The length test comes first because front() and back() need a non-empty text. "<>" passes
    // and asks for an empty key; a lone "<" is shown as written.
    if (written.size() >= 2 && written.front() == '<' && written.back() == '>') {
        const std::string key(written.substr(1, written.size() - 2));
        const char* answer = data ? data->GetText(key.c_str()) : nullptr;
        return WithLineFeeds(answer ? answer : "");
    }
    return WithLineFeeds(written);
}

// Counts line feeds plus one: an empty text is one line, "a" is one, and a line feed at the end
// adds another.
int32_t CountLines(const char* text) {
    int32_t lines = 1;
    for (const char* p = text; *p; ++p) lines += *p == '\n';
    return lines;
}

}  // namespace

// What the groups of a file carry from one to the next. A file whose first
// group sets no Type or Center starts with a text entry, not centred.
struct Menu::LayoutCursor {
    // x stays at the left margin for the whole layout; y is the top edge of the next entry and
    // falls from group to group.
    float x = 0, y = 0;
    int32_t type = MenuEntry::kText;
    bool center = false;
    Text1024 text;  // of the entry before, for groups without a text
};

bool MenuEntry::Contains(float px, float py) const {
    return x < px && px < x + width && y < py && py < y + height;
}

Menu::Menu() = default;

// Goes through DropSubmenu so that a menu destroyed while a click is running parks its submenu
// instead of freeing it under that click.
Menu::~Menu() {
    DropSubmenu();
}

// chainLevel_ is left alone, so a submenu that is loaded again keeps its depth in the chain.
void Menu::Reset(const MenuLoadInfo& info) {
    folder_ = info.folder ? info.folder : "";
    file_ = info.file ? info.file : "";
    // The copy still holds the caller's pointers, which need not outlive the call, so the next two
    // lines point it at this menu's own strings.
    info_ = info;
    info_.folder = folder_.c_str();
    info_.file = file_.c_str();
    closeOnClick = false;
    commandOnClick = "";
    columns = rows = 32;
    posX = posY = -0.6f;
    sizeX = sizeY = 1.2f;
    spacingX = spacingY = 1;
    DropSubmenu();
    entries_ = GrowableArray<MenuEntry>();
}

void Menu::Load(const MenuLoadInfo& info) {
    Reset(info);
    const std::optional<std::string> path = JoinDataPath(folder_, file_);
    if (!path) {
        throw IEX::TextException(Format("IniLoader::IniLoader: couldn't open file %s\\%s",
                                        folder_.c_str(), file_.c_str()));
    }
    const IniLoader file(path->c_str());
    Build(file);
}

void Menu::Load(const MenuLoadInfo& info, const IniLoader& file) {
    Reset(info);
    Build(file);
}

// The properties must come first, since every entry's size and place is worked out from them.
// Without a device the layout is still complete; only the textures are left out.
void Menu::Build(const IniLoader& file) {
    ReadProperties(file);
    LayOutEntries(file);
    if (info_.context && info_.context->device) FetchTextures(*info_.context);
    BuildPanel();
    UploadPanel(info_.context ? info_.context->device : nullptr);
}

void Menu::ReadProperties(const IniLoader& file) {
    const int32_t g = FindProperties(file);
    // Without the group the values from Reset stand. The fallbacks below repeat those defaults, so
    // a change to one needs the same change to the other.
    if (g < 0) return;
    closeOnClick = ReadBool(ExactValue(file, g, "CloseOnClick"));
    commandOnClick = ExactValue(file, g, "CommandOnClick");
    // A text grid of no columns or rows would make every size infinite.
    columns = ReadFloat(ExactValue(file, g, "Columns"), 32);
    rows = ReadFloat(ExactValue(file, g, "Rows"), 32);
    if (!(columns > 0)) columns = 32;
    if (!(rows > 0)) rows = 32;
    posX = ReadFloat(ExactValue(file, g, "PosX"), -0.6f);
    posY = ReadFloat(ExactValue(file, g, "PosY"), -0.6f);
    sizeX = ReadFloat(ExactValue(file, g, "SizeX"), 1.2f);
    sizeY = ReadFloat(ExactValue(file, g, "SizeY"), 1.2f);
    spacingX = ReadFloat(ExactValue(file, g, "SpacingX"), 1);
    spacingY = ReadFloat(ExactValue(file, g, "SpacingY"), 1);
}

void Menu::LayOutEntries(const IniLoader& file) {
    entries_ = GrowableArray<MenuEntry>(file.GetGroupCount());
    const float unit = sizeY / 32;  // margins of both axes
    LayoutCursor cursor;
    // With the default panel the unit is 1.2 / 32 = 0.0375, so the first entry starts at x =
    // -0.5625 with its top at y = 0.5625.
    cursor.x = posX + unit * spacingX;
    cursor.y = posY + sizeY - unit * spacingY;
    for (int32_t g = 0; g < file.GetGroupCount(); ++g) {
        if (EqualsNoCase(file.GetGroupName(g), "Properties")) continue;
        LayOutGroup(file, g, cursor);
    }
}

void Menu::LayOutGroup(const IniLoader& file, int32_t g, LayoutCursor& cursor) {
    MenuEntry e;
    e.fontSize = ReadFloat(ExactValue(file, g, "FontSize"), 1);
    // An unknown type keeps the one carried over from the group before. Font size, commands,
    // submenu and closeOnClick are not carried over.
    if (const char* type = ExactValue(file, g, "Type")) {
        if (EqualsNoCase(type, "Text")) cursor.type = MenuEntry::kText;
        if (EqualsNoCase(type, "Button")) cursor.type = MenuEntry::kButton;
    }
    if (const char* center = ExactValue(file, g, "Center")) cursor.center = ReadBool(center);
    e.type = cursor.type;
    e.center = cursor.center;
    e.command = ExactValue(file, g, "CommandOnClick");
    e.submenuFile = ExactValue(file, g, "SubmenuOnClick");
    e.closeOnClick = ReadBool(ExactValue(file, g, "CloseOnClick"));

    const char* written = ExactValue(file, g, "Text");
    if (written) cursor.text = ShownText(written, info_.data);
    e.text = cursor.text.view();
    e.charWidth = e.fontSize / columns * sizeX;
    e.charHeight = sizeY / rows * e.fontSize;
    // This is the length as written in the file, not as shown: "<key>" counts 5 whatever the
    // answer is, and a written line feed counts 2.
    const float n = written ? float(std::strlen(written)) : 10.0f;
    const bool button = e.type == MenuEntry::kButton;
    // A button is one character wider and one higher than its text, and the offsets below put half
    // of that on each side. "Quit" with characters 0.0375 wide and high gives a frame of 0.1875 by
    // 0.075.
    e.width = (button ? n + 1 : n) * e.charWidth;
    e.height = (button ? 2 : 1) * e.charHeight;
    e.textOffsetX = button ? e.charWidth / 2 : 0;
    e.textOffsetY = button ? e.charHeight / 2 : 0;
    // Centring is around x = 0, the middle of the screen, not the middle of the panel.
    e.x = e.center ? -e.width / 2 : cursor.x;
    e.y = cursor.y - e.height;
    const float lines = float(CountLines(e.text.c_str()));
    // Moves past the lines plus one character height of space: a one-line text takes 2 heights, a
    // two-line text 3, a one-line button 2 + 1 = 3.
    cursor.y -= (lines * (button ? 2 : 1) + 1) * e.charHeight;
    // A group without a text adds no entry, but it has already moved the cursor down and its Type
    // and Center carry on, so it works as a spacer.
    if (written) entries_.Append(e);
}

void Menu::FetchTextures(const RenderContext& context) {
    background_ = TextureManager::GetTexture(context, "Textures\\Mainmenu1.bmp",
                                             "Textures\\Mainmenu1_Alpha.bmp", 0x040);
    buttonTexture_ =
        TextureManager::GetTexture(context, "Textures\\MenuButton.bmp", nullptr, 0x040);
}

// Builds a unit square; RenderPanel stretches it to the panel's position and size with the world
// transform. The old contents go first because a menu can be loaded more than once.
void Menu::BuildPanel() {
    panel_.vertices.SetCount(0);
    panel_.indices.SetCount(0);
    const float corners[4][4] = {{0, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 0}, {0, 1, 0, 0}};
    for (const auto& c : corners) panel_.vertices.Append(ScreenVertex(c[0], c[1], c[2], c[3]));
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) panel_.indices.Append(i);
}

void Menu::UploadPanel(IDirect3DDevice8* device) {
    panel_.UploadVertices(device);
    panel_.UploadIndices(device);
}

void Menu::ReloadTextures(const RenderContext& context, bool wholeChain) {
    // Without a device this menu keeps its textures and buffers, but the chain below is still
    // walked when asked for.
    if (context.device) {
        FetchTextures(context);
        UploadPanel(context.device);
    }
    if (wholeChain && submenu_) submenu_->ReloadTextures(context, true);
}

// Only marks the menus closed. The submenu object stays until a later click or load drops it, so a
// command run by that submenu's own click can call this.
void Menu::Close() {
    info_.open = false;
    if (submenu_) submenu_->Close();
}

}  // namespace I3D
