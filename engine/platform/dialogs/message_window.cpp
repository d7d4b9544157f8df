/*
 * Puts together a fixed-layout dialog with a text box and a button and runs it on the stack of the
 * caller, without a listener. When building or running it throws, the same two texts go to a
 * message box.
 */
#include "engine/platform/dialogs/message_window.h"

#include <string>

#include "engine/core/text_format.h"
#include "engine/platform/dialogs/win_dialogs.h"

namespace MessageWindow {

DialogWindowInfo DebugDialogInfo(const char* caption) {
    DialogWindowInfo info;
    // The style must stay free of DS_SETFONT, because BuildTemplate writes no font fields.
    info.style = 0x90C80088;
    info.x = 10;
    info.y = 10;
    info.cx = 250;
    info.cy = 140;
    // A std::string cannot be made from a null pointer, so a missing caption becomes an empty
    // title.
    info.title = caption ? caption : "";
    return info;
}

void AddDebugDialogItems(DialogWindow& dialog, const std::string& text) {
    DialogItem ok;
    ok.classAtom = 0x0080;
    ok.title = "OK";
    ok.id = 2;
    ok.style = 0x50000000;
    ok.x = 1;
    ok.y = 125;
    ok.cx = 50;
    ok.cy = 12;
    dialog.AddItem(ok);

    DialogItem box;
    box.classAtom = 0x0081;
    box.title = text;
    box.id = 3;
    box.style = 0x10A00804;
    box.x = 1;
    // The box covers rows 1 to 121 and the button 125 to 137 of the frame's 140, so changing one
    // height means moving the other control.
    box.y = 1;
    box.cx = 248;
    box.cy = 120;
    dialog.AddItem(box);
}

void DebugWindow(HINSTANCE instance, HWND parent, const char* message, const char* caption,
                 const char* debugData) {
    // Nulls are replaced before the try block, since the dialog's text and the fallback both
    // format these pointers with %s.
    const char* m = message ? message : "";
    const char* d = debugData ? debugData : "";
    try {
        DialogWindow dialog(DebugDialogInfo(caption));
        AddDebugDialogItems(dialog, I3D::Format("%s\r\n\r\n%s", m, d));
        dialog.Run(instance, parent, nullptr);
    } catch (...) {
        std::string fallback =
            I3D::Format("Exception in MessageWindow::DebugWindow\r\nat:\r\n%s\r\n\r\n%s", m, d);
        MessageBoxA(nullptr, fallback.c_str(), "Exception", MB_OK);
    }
}

}  // namespace MessageWindow
