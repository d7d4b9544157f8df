/*
 * Drives the game from creation to exit and turns every failure on the way into an exit code.
 * RunGame creates the game and then stays in MessageLoop, which alternates between window messages
 * and frames. Exceptions from either travel up to RunGame, which hands them to ReportFatal, except
 * for a StartupAbort.
 */
#include "game/app/game_entry.h"

#include <string>

#include "engine/core/crash_report.h"
#include "engine/core/exceptions.h"
#include "engine/core/log_file.h"
#include "engine/platform/dialogs/message_window.h"
#include "engine/platform/window/win_window.h"
#include "game/app/game.h"
#include "game/app/startup_abort.h"

namespace KX {

namespace {

// Text exceptions pass through unchanged to keep their message. Others are replaced by a text that
// at least names MainLoop.
void RunFrame(Game& game) {
    try {
        game.MainLoop();
    } catch (const IEX::TextException&) {
        throw;
    } catch (...) {
        throw IEX::TextException("exception in WinMain() when calling MainLoop");
    }
}

void MessageLoop(Game& game) {
    MSG message;
    for (;;) {
        // Waiting messages go first, and a frame runs only when the queue is empty.
        if (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return;
            TranslateMessage(&message);
            DispatchMessage(&message);
        } else {
            RunFrame(game);
        }
    }
}

}  // namespace

int RunGame(Game& game, int32_t showCommand) {
    try {
        game.Create(showCommand);
        MessageLoop(game);
        return 0;
    } catch (const StartupAbort&) {
        // An aborted startup ends with -1 but without log line or dialog.
        return -1;
    } catch (...) {
        return ReportFatal(game, std::current_exception());
    }
}

int ReportFatal(Game& game, std::exception_ptr failure) {
    const std::string message = IEX::DescribeUnhandled(failure);
    // Logged before the window is touched, so the line exists even if the later steps fail.
    IEX::AppendLogLine("Error.txt", message);
    // The report must reach the player even if leaving full-screen fails.
    try {
        I3D::D3DWindow& window = game.Window();
        if (window.GetHWND() && window.GetCurrentSettings().mode == SW_SHOWMAXIMIZED)
            window.ToggleFullscreen();
    } catch (...) {
    }
    const std::string debugData = IEX::MakeDebugData();
    MessageWindow::DebugWindow(GetModuleHandleA(nullptr), game.Window().GetHWND(), message.c_str(),
                               "Unhandled Exception", debugData.c_str());
    return -1;
}

}  // namespace KX
