#pragma once
// A menu screen read from an INI file: a textured panel holding a column of
// entries (lines of text or framed buttons). Clicking an entry runs its
// command, opens a submenu from another file, closes the menu, or several
// of these. Coordinates are normalised screen coordinates (-1 to 1, y up).
//
// File format: the group "Properties" (any letter case) holds the panel's
// keys; every other group, in file order, is one entry. Key names must
// match exactly; the values "true", "Text" and "Button" ignore case.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/fixed_text.h"
#include "engine/core/growable_array.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/model_vertex.h"
#include "engine/resources/render_context.h"
#include "engine/scene/mesh_buffer.h"
#include "engine/ui/menu_interfaces.h"

class IniLoader;

namespace I3D {

struct MenuLoadInfo {
    const RenderContext* context = nullptr;  // none: laid out, never drawn
    const char* folder = "Menus";
    const char* file = "";
    bool open = true;
    CommandInterface* commands = nullptr;  // may be none
    DataInterface* data = nullptr;         // may be none: "<key>" texts show empty
};

struct MenuEntry {
    static constexpr int32_t kText = 1;
    static constexpr int32_t kButton = 2;

    Text1024 text;  // line feeds allowed
    Text1024 command;
    Text1024 submenuFile;
    float x = 0, y = 0;  // lower-left corner
    float width = 0, height = 0;
    float charWidth = 0, charHeight = 0;
    float textOffsetX = 0, textOffsetY = 0;
    float fontSize = 1;
    int32_t type = kText;
    bool closeOnClick = false;
    bool center = false;

    // Strictly inside the entry's rectangle.
    bool Contains(float px, float py) const;
};

class Menu {
  public:
    // Submenus opened from submenus stop at this depth: an entry of the
    // deepest menu opens nothing.
    static constexpr int kMaxChain = 32;

    Menu();
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Rebuilds the menu from "<folder>\<file>". The submenu chain goes
    // first, then the entries; the properties take their defaults. A file
    // that cannot be opened (or a name that leaves the game's folders)
    // raises "IniLoader::IniLoader: couldn't open file %s" after that;
    // texture errors pass on from the texture manager.
    void Load(const MenuLoadInfo& info);
    // The same from a file already read; info.file only names it.
    void Load(const MenuLoadInfo& info, const IniLoader& file);

    // After a new device: both textures again and the panel uploaded into
    // new buffers; with wholeChain the submenus do the same.
    void ReloadTextures(const RenderContext& context, bool wholeChain);

    // The panel and entries while open, then the open submenu over them.
    void Render(const RenderContext& context);

    // A click at (x, y); true when the menu used it. While a submenu is
    // open only the submenu sees clicks. A command may replace or close
    // this menu while it runs: menus it replaced are freed after the
    // outermost click returns.
    bool OnClick(float x, float y);

    bool IsOpen() const { return info_.open; }
    // Closes this menu and every submenu it holds.
    void Close();

    const MenuLoadInfo& LoadInfo() const { return info_; }
    const GrowableArray<MenuEntry>& Entries() const { return entries_; }
    // The open or closed submenu; none until an entry opens one.
    const Menu* Submenu() const { return submenu_.get(); }

    bool closeOnClick = false;
    Text1024 commandOnClick;
    float columns = 32, rows = 32;
    float posX = -0.6f, posY = -0.6f;
    float sizeX = 1.2f, sizeY = 1.2f;
    float spacingX = 1, spacingY = 1;

  private:
    struct LayoutCursor;
    void Reset(const MenuLoadInfo& info);
    void Build(const IniLoader& file);
    void ReadProperties(const IniLoader& file);
    void LayOutEntries(const IniLoader& file);
    void LayOutGroup(const IniLoader& file, int32_t group, LayoutCursor& cursor);
    void FetchTextures(const RenderContext& context);
    void BuildPanel();
    void UploadPanel(IDirect3DDevice8* device);
    void RenderPanel(const RenderContext& context);
    void RenderButtonFrame(const RenderContext& context, const MenuEntry& entry);
    bool HandleClick(float x, float y);
    bool ClickEntries(float x, float y, bool& anyHit);
    void OpenSubmenu(const MenuEntry& entry);
    void DropSubmenu();

    MenuLoadInfo info_;
    std::string folder_, file_;  // what info_ points at
    IDirect3DTexture8* background_ = nullptr;
    IDirect3DTexture8* buttonTexture_ = nullptr;
    MeshBuffer<ModelVertex> panel_;
    std::unique_ptr<Menu> submenu_;
    GrowableArray<MenuEntry> entries_;
    int chainLevel_ = 0;  // 0 for a menu its owner holds
};

}  // namespace I3D
