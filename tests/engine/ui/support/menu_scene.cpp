/*
 * Runs menu tests in a scratch working directory, where relative paths find the menus a test
 * writes and, through a link, the content pack's textures. The base fixture has already entered
 * the run folder when this constructor moves on to the scratch one. A menu is then loaded either
 * from a written file or straight from text, with the same command and data interfaces.
 */
#include "engine/ui/support/menu_scene.h"

#include <fstream>

#include "engine/core/ini_loader.h"

namespace UiTest {

MenuScene::MenuScene() {
    folder_ =
        std::filesystem::temp_directory_path() / ("korvex-menu-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "Menus");
    std::filesystem::create_directory_symlink(std::filesystem::path(KORVEX_RUN_DIR) / "Textures",
                                              folder_ / "Textures");
    std::filesystem::current_path(folder_);
}

MenuScene::~MenuScene() {
    // Leaves the folder before deleting it. The textures are only a link, so remove_all deletes
    // the link and not its target.
    std::filesystem::current_path(KORVEX_RUN_DIR);
    std::filesystem::remove_all(folder_);
}

void MenuScene::WriteMenu(const std::string& name, const std::string& text) const {
    std::ofstream(folder_ / "Menus" / name, std::ios::binary) << text;
}

void MenuScene::Load(I3D::Menu& menu, const std::string& name, bool withData) {
    // Kept in a member because info.file is a bare pointer, which thus stays valid after this call
    // returns.
    name_ = name;
    I3D::MenuLoadInfo info;
    info.context = &Context();
    info.file = name_.c_str();
    info.commands = &commands;
    info.data = withData ? &data : nullptr;
    menu.Load(info);
}

void MenuScene::LoadText(I3D::Menu& menu, const std::string& text, bool withData) {
    I3D::MenuLoadInfo info;
    info.context = &Context();
    info.file = "test.ini";
    info.commands = &commands;
    info.data = withData ? &data : nullptr;
    menu.Load(info, IniLoader::FromText(text));
}

}  // namespace UiTest
