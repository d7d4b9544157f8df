/*
 * Checks message boxes and template dialogs in runs where no user is asked: they finish at once
 * and write their text to standard error, which the tests capture and compare. Templates go from a
 * DialogWindow through BuildTemplate, and are either read back with ReadDialogTemplate or run with
 * Recorder as the dialog procedure. Recorder works through two globals, so a test sets both before
 * it runs a dialog. The last tests cover the crash window and the lookup from window handle to
 * dialog.
 */
#include "engine/platform/dialogs/win_dialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/crash_report.h"
#include "engine/platform/dialogs/dialog_template.h"
#include "engine/platform/dialogs/dialog_window.h"
#include "engine/platform/dialogs/message_window.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct Message {
    UINT message;
    WPARAM wParam;
};
std::vector<Message> g_seen;
// Zero or more makes Recorder end the dialog during WM_INITDIALOG with this value as the result;
// -1 lets initialisation pass.
INT_PTR g_endDuringInit = -1;

INT_PTR Recorder(HWND window, UINT message, WPARAM wParam, LPARAM) {
    g_seen.push_back({message, wParam});
    if (message == WM_INITDIALOG && g_endDuringInit >= 0) EndDialog(window, g_endDuringInit);
    // Closing ends the dialog with 0, so a run that nobody ended earlier returns 0.
    if (message == WM_CLOSE) EndDialog(window, 0);
    return TRUE;
}

}  // namespace

TEST(MessageBox, AnswersAtOnceWithTheTextOnStandardError) {
    testing::internal::CaptureStderr();
    // Both "\r\n" and a lone "\r" must come out as a single "\n".
    EXPECT_EQ(MessageBoxA(nullptr, "first\r\nsecond\rthird",
                          "Error during D3D Window initialisation", MB_OK),
              IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Error during D3D Window initialisation]\nfirst\nsecond\nthird\n");
}

TEST(MessageBox, NoUserIsAskedWhenTheSwitchesSaySo) {
    // Dialogs are switched on first, so that the refusal below comes from the environment variable
    // and not from this switch.
    I3D::SetDialogsInteractive(true);
    setenv("KORVEX_NONINTERACTIVE", "1", 1);
    EXPECT_FALSE(I3D::DialogsCanAsk());
    setenv("KORVEX_NONINTERACTIVE", "0", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_FALSE(I3D::DialogsCanAsk());  // a display driver that shows nothing
    // The environment belongs to the whole process, so both variables are removed before the last
    // check, which then depends on the switch alone.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("KORVEX_NONINTERACTIVE");
    I3D::SetDialogsInteractive(false);
    EXPECT_FALSE(I3D::DialogsCanAsk());
}

TEST(DialogTemplate, ReadsBackWhatWasBuilt) {
    // Bytes 0x80 and 0xE9 are the euro sign and e acute in the Windows Latin code page; they show
    // that the text is converted and not just widened.
    const std::string longText = std::string(3000, 'x') + "\r\n\x80\xe9";
    DialogWindow dialog(MessageWindow::DebugDialogInfo("Unhandled Exception"));
    MessageWindow::AddDebugDialogItems(dialog, longText);
    DialogItem withData;
    static const uint8_t data[] = {6, 0, 1, 2, 3, 4};
    withData.hasCreationData = true;
    withData.creationData = data;
    withData.creationDataSize = sizeof data;
    withData.title = "after the data";
    withData.id = 9;
    dialog.AddItem(withData);

    const DialogLayout layout = ReadDialogTemplate(dialog.BuildTemplate());
    EXPECT_EQ(layout.style, 0x90C80088u);
    EXPECT_EQ(layout.title, u"Unhandled Exception");
    // The OK button and the text box come from AddDebugDialogItems, and the item with creation
    // data follows them in the order of adding.
    ASSERT_EQ(layout.controls.size(), 3u);
    EXPECT_EQ(layout.controls[0].classAtom, kButtonClass);
    EXPECT_EQ(layout.controls[0].id, 2);
    EXPECT_EQ(layout.controls[0].text, u"OK");
    EXPECT_EQ(layout.controls[0].x, 1);
    EXPECT_EQ(layout.controls[0].y, 125);
    EXPECT_EQ(layout.controls[0].cx, 50);
    EXPECT_EQ(layout.controls[0].cy, 12);
    EXPECT_EQ(layout.controls[1].classAtom, kEditClass);
    EXPECT_EQ(layout.controls[1].text, AnsiToUtf16(longText));
    // Offset 3002 skips the 3000 x's and the two line-end characters, leaving the euro sign as
    // three UTF-8 bytes and the accented e as two.
    EXPECT_EQ(Utf16ToUtf8(layout.controls[1].text).substr(3002), "\xe2\x82\xac\xc3\xa9");
    EXPECT_EQ(layout.controls[2].id, 9);
    EXPECT_EQ(layout.controls[2].text, u"after the data");
}

TEST(DialogBox, NonInteractiveRunInitialisesThenCloses) {
    DialogWindow dialog(MessageWindow::DebugDialogInfo("Unhandled Exception"));
    MessageWindow::AddDebugDialogItems(dialog, "text");
    g_seen.clear();
    g_endDuringInit = -1;
    testing::internal::CaptureStderr();
    // Recorder lets initialisation pass, so the run itself sends WM_CLOSE, and the 0 returned is
    // the one Recorder gives on that message.
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, dialog.BuildTemplate(), nullptr, &Recorder, 42), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Unhandled Exception]\ntext\n");
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_INITDIALOG);
    EXPECT_EQ(g_seen[1].message, WM_CLOSE);
}

TEST(DialogBox, EndDialogGivesTheResult) {
    DialogWindow dialog(MessageWindow::DebugDialogInfo("Unhandled Exception"));
    MessageWindow::AddDebugDialogItems(dialog, "text");
    g_seen.clear();
    g_endDuringInit = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, dialog.BuildTemplate(), nullptr, &Recorder, 0), 7);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_seen.size(), 1u);  // ended already: no close
    g_endDuringInit = -1;
    // A null template and a null procedure both give -1, which differs from the 0 and 7 that
    // Recorder ends with.
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, nullptr, nullptr, &Recorder, 0), -1);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, dialog.BuildTemplate(), nullptr, nullptr, 0), -1);
    // The handle is a made-up number that belongs to no dialog, so there is nothing to end.
    EXPECT_EQ(EndDialog(reinterpret_cast<HWND>(uintptr_t(0x77)), 0), FALSE);
}

TEST(CrashDialog, ShowsTheWholeMessageAndDebugData) {
    const std::string message =
        "Unhandled Exception (char *): IniLoader::IniLoader: couldn't open file Libs\\Tanks.ini";
    std::string debug = IEX::MakeDebugData();
    testing::internal::CaptureStderr();
    MessageWindow::DebugWindow(nullptr, nullptr, message.c_str(), "Unhandled Exception",
                               debug.c_str());
    const std::string shown = testing::internal::GetCapturedStderr();
    // The order is title, message, an empty line, then the debug data under its own heading.
    EXPECT_THAT(shown,
                HasSubstr("[Unhandled Exception]\n" + message + "\n\nDebug Data:\nFlags:\n"));
    EXPECT_THAT(shown, HasSubstr("shit happens.\nwell maybe you just try restarting the game.\n"
                                 "good luck :)"));
    EXPECT_THAT(shown, Not(HasSubstr("\r")));
    EXPECT_THAT(shown, Not(HasSubstr("Exception in MessageWindow::DebugWindow")));
}

// A dialog that has ended cannot be reached through its old window handle.
TEST(DialogWindowMap, EndedDialogsAreForgotten) {
    HWND handle = nullptr;
    {
        DialogWindow dialog(MessageWindow::DebugDialogInfo("Unhandled Exception"));
        MessageWindow::AddDebugDialogItems(dialog, "t");
        handle = reinterpret_cast<HWND>(uintptr_t(0x6160));
        // WM_INITDIALOG carries the dialog's address in lParam, which ties the made-up handle to
        // this object.
        DialogWindow::DialogProc(handle, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&dialog));
        testing::internal::CaptureStderr();
        dialog.Run(nullptr, nullptr, nullptr);
        testing::internal::GetCapturedStderr();
    }
    // The DialogWindow was destroyed at the end of the block, so a handle still tied to it would
    // lead to a dead object. Messages for a forgotten handle are still answered with TRUE.
    EXPECT_EQ(DialogWindow::DialogProc(handle, WM_COMMAND, 2, 0), TRUE);
    EXPECT_EQ(DialogWindow::DialogProc(handle, WM_CLOSE, 0, 0), TRUE);
}
