// Clicks on a menu. A command may reload or close the menu that ran it,
// and with it the submenu whose click is still running; such submenus are
// parked and freed only when the outermost click has returned.
#include <string>
#include <vector>

#include "engine/ui/menu.h"

namespace I3D {

namespace {

int& ClickDepth() {
    static int depth = 0;
    return depth;
}

std::vector<std::unique_ptr<Menu>>& ParkedMenus() {
    static std::vector<std::unique_ptr<Menu>> parked;
    return parked;
}

class ClickScope {
  public:
    ClickScope() { ++ClickDepth(); }
    ~ClickScope() {
        if (--ClickDepth() > 0) return;
        // Freeing a parked menu frees its own chain at once (depth is 0).
        std::vector<std::unique_ptr<Menu>> parked = std::move(ParkedMenus());
        ParkedMenus().clear();
    }
    ClickScope(const ClickScope&) = delete;
    ClickScope& operator=(const ClickScope&) = delete;
};

// The command is copied first: running it may free the entry that holds it.
void RunCommand(CommandInterface* commands, const Text1024& command) {
    const std::string text = command.str();
    commands->Command(text.c_str());
}

}  // namespace

void Menu::DropSubmenu() {
    if (!submenu_) return;
    if (ClickDepth() > 0) {
        ParkedMenus().push_back(std::move(submenu_));
    } else {
        submenu_.reset();
    }
}

bool Menu::OnClick(float x, float y) {
    ClickScope scope;
    return HandleClick(x, y);
}

bool Menu::HandleClick(float x, float y) {
    if (submenu_) {
        if (submenu_->IsOpen()) return submenu_->OnClick(x, y);
        DropSubmenu();
    }
    if (!info_.open) return false;
    if (!(posX < x && x < posX + sizeX && posY < y && y < posY + sizeY)) return false;
    bool anyHit = false;
    if (ClickEntries(x, y, anyHit)) return true;  // a command ran: this menu may be gone
    if (anyHit) return true;
    bool closed = false;
    if (closeOnClick) {
        info_.open = false;
        closed = true;
    }
    if (!commandOnClick.empty() && info_.commands) {
        RunCommand(info_.commands, commandOnClick);
        return true;
    }
    return closed;
}

// True when an entry ran a command; nothing of this menu may be touched then.
bool Menu::ClickEntries(float x, float y, bool& anyHit) {
    for (int32_t i = 0; i < entries_.Count(); ++i) {
        const MenuEntry& e = entries_[i];
        if (!e.Contains(x, y)) continue;
        anyHit = true;
        if (!e.submenuFile.empty() && !submenu_) OpenSubmenu(e);
        if (e.closeOnClick) info_.open = false;
        if (!e.command.empty() && info_.commands) {
            RunCommand(info_.commands, e.command);
            return true;
        }
    }
    return false;
}

void Menu::OpenSubmenu(const MenuEntry& entry) {
    if (chainLevel_ + 1 >= kMaxChain) return;
    auto submenu = std::make_unique<Menu>();
    submenu->chainLevel_ = chainLevel_ + 1;
    MenuLoadInfo info;
    info.context = info_.context;
    info.folder = "Menus";
    info.file = entry.submenuFile.c_str();
    info.open = true;
    info.commands = info_.commands;
    info.data = info_.data;
    // A submenu whose file fails is not kept half-built.
    submenu->Load(info);
    submenu_ = std::move(submenu);
}

}  // namespace I3D
