#pragma once
// Menus under test: a scratch folder with its own "Menus" and the content
// pack's "Textures", a command interface that records what it is sent,
// and a data interface with fixed answers.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/menu.h"
#include "engine/ui/support/ui_scene.h"

namespace UiTest {

class RecordingCommands : public I3D::CommandInterface {
  public:
    void Command(const char* text) override {
        received.emplace_back(text);
        if (onCommand) onCommand(text);
    }
    std::vector<std::string> received;
    std::function<void(const char*)> onCommand;
};

class FixedData : public I3D::DataInterface {
  public:
    const char* GetText(const char* key) override {
        asked.emplace_back(key);
        auto it = answers.find(key);
        return it == answers.end() ? nullptr : it->second.c_str();
    }
    std::map<std::string, std::string> answers;
    std::vector<std::string> asked;
};

class MenuScene : public UiScene {
  protected:
    MenuScene();
    ~MenuScene() override;

    // Writes "Menus/<name>" in the scratch folder.
    void WriteMenu(const std::string& name, const std::string& text) const;
    // Loads "Menus\<name>" with the recording commands and the fixed data.
    void Load(I3D::Menu& menu, const std::string& name, bool withData = true);
    // Lays out a file's text without reading it from disk.
    void LoadText(I3D::Menu& menu, const std::string& text, bool withData = true);

    RecordingCommands commands;
    FixedData data;

  private:
    std::filesystem::path folder_;
    std::string name_;
};

}  // namespace UiTest
