// The commands of menu entries and mission events, the menus' data texts,
// the screens and the credits.

#include <string>

#include "engine/core/step_guard.h"
#include "engine/core/text_format.h"
#include "engine/platform/window/win_window.h"
#include "game/app/game.h"

namespace KX {

namespace {

// One row ties a command's text to its enum value and to the step number that stands in the
// failure report while the command runs.
struct CommandEntry {
    const char* name;
    Game::CommandName command;
    int step;
};

// In the order they are compared; the step is the one a failure reports.
constexpr CommandEntry kCommands[] = {
    {"MissionComplete", Game::CommandName::MissionComplete, 1},
    {"MissionFailed", Game::CommandName::MissionFailed, 2},
    {"NextMission", Game::CommandName::NextMission, 3},
    {"MissionRepeat", Game::CommandName::MissionRepeat, 4},
    {"Credits", Game::CommandName::Credits, 5},
    {"Quit", Game::CommandName::Quit, 5},
    {"NewGamePA", Game::CommandName::NewGamePA, 7},
    {"NewGameIS", Game::CommandName::NewGameIS, 8},
    {"AbortMission", Game::CommandName::AbortMission, 9},
    {"ToggleFullscreen", Game::CommandName::ToggleFullscreen, 9},
};

}  // namespace

// Text that matches no row is dropped without an error, and so is a null pointer. This lets a menu
// entry or mission event carry text that means nothing here.
void Game::CICommand::Command(const char* text) {
    if (!text) return;
    // The text usually lives in a menu entry, and most commands reload the
    // menus: compare against a copy, and stop at the one match (the names
    // are distinct).
    const std::string command = text;
    IEX::Stepped("Game::CICommand::Command#%d", [&](int& step) {
        for (const CommandEntry& entry : kCommands) {
            if (!I3D::EqualsNoCase(command, entry.name)) continue;
            // Set before the command runs, because a failure inside RunCommand is reported with
            // the current step. "nextmission" matches the third row, so its failure carries #3.
            step = entry.step;
            game_.RunCommand(entry.command);
            return;
        }
    });
}

void Game::RunCommand(CommandName command) {
    switch (command) {
        case Game::CommandName::MissionComplete:
            ShowResult("MissionComplete.ini");
            break;
        case Game::CommandName::MissionFailed:
            ShowResult("MissionFailed.ini");
            break;
        case Game::CommandName::NextMission:
            NextMission();
            break;
        case Game::CommandName::MissionRepeat:
            // missions_.current is left alone, so LoadMission starts the same mission again.
            menus_.Close();
            LoadMission();
            break;
        case Game::CommandName::Credits:
            menus_.Close();
            StartCredits();
            break;
        case Game::CommandName::Quit:
            // This only posts WM_QUIT. The current frame still finishes, and MessageLoop returns
            // once it takes the message from the queue.
            PostQuitMessage(0);
            break;
        case Game::CommandName::NewGamePA:
            NewGame(missions_.firstMissionPA.c_str());
            break;
        case Game::CommandName::NewGameIS:
            NewGame(missions_.firstMissionIS.c_str());
            break;
        case Game::CommandName::AbortMission:
            OpenMenu("MainMenu.ini", false);
            SetState(kMainMenu);
            break;
        case Game::CommandName::ToggleFullscreen:
            // The switch waits for ServeFrameStart in the next frame, so the window does not
            // change mode in the middle of a menu click or an event check. Two requests before
            // then still make one toggle.
            pendingToggleFullscreen_ = true;
            break;
    }
}

// An empty next name marks the last mission of a chain and leads to the credits. Otherwise
// missions_.current must be set before LoadMission, which starts whatever mission it selects.
void Game::NextMission() {
    menus_.Close();
    const std::string next = CurrentMission().next.c_str();
    if (next.empty()) {
        StartCredits();
        return;
    }
    missions_.current = missions_.GetMissionNum(next.c_str());
    LoadMission();
}

void Game::NewGame(const char* firstMission) {
    menus_.Close();
    missions_.current = missions_.GetMissionNum(firstMission);
    LoadMission();
}

// Leaving the running state also stops the event checks, so no mission event fires behind the
// result menu.
void Game::ShowResult(const char* menuFile) {
    PlayMusic(kResultMusic);
    SetState(kMissionDecided);
    OpenMenu(menuFile, false);
}

// Answers only the key "orders", in any letter case, and gives null for other keys or when there
// are no missions. The returned pointer refers to the mission's own text, so it must not be kept
// beyond the mission data.
const char* Game::CIData::GetText(const char* key) {
    if (key && I3D::EqualsNoCase(key, "orders") && game_.missions_.missions.Count() > 0)
        return game_.CurrentMission().orders.c_str();
    return nullptr;
}

void Game::OpenMenu(const char* file, bool withData) {
    I3D::MenuLoadInfo info;
    info.context = &context_;
    info.folder = "Menus";
    info.file = file;
    info.open = true;
    info.commands = &command_;
    info.data = withData ? &data_ : nullptr;
    menus_.Load(info);
}

void Game::StartCredits() {
    PlayMusic(kTitleMusic);
    AddMusic(kMissionMusic);
    // Loaded before the state changes, since DrawFrame renders credits_ as soon as the state is
    // kCredits.
    credits_.Load(kCreditsFile);
    SetState(kCredits);
}

}  // namespace KX
