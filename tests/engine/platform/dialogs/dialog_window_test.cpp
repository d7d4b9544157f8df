#include "engine/platform/dialogs/dialog_window.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/exceptions.h"
#include "engine/platform/dialogs/message_window.h"

namespace {

uint16_t WordAt(const uint8_t* p, size_t offset) {
    return uint16_t(p[offset] | p[offset + 1] << 8);
}
uint32_t DwordAt(const uint8_t* p, size_t offset) {
    return WordAt(p, offset) | uint32_t(WordAt(p, offset + 2)) << 16;
}
// Reads a UTF-16 string (or a single 0 word) and returns the offset after it.
size_t ReadString(const uint8_t* p, size_t offset, std::u16string& out) {
    out.clear();
    while (uint16_t w = WordAt(p, offset)) {
        out += char16_t(w);
        offset += 2;
    }
    return offset + 2;
}

}  // namespace

TEST(DialogTemplate, CrashDialogLayoutByteForByte) {
    DialogWindowInfo info = MessageWindow::DebugDialogInfo("Unhandled Exception");
    info.itemCount = 9;  // ignored
    DialogWindow dialog(info);
    // Longer than the minimum block, with Latin-1 and Windows-1252 bytes.
    MessageWindow::AddDebugDialogItems(dialog, std::string(5000, 'e') + "\xe9\x80");

    const uint8_t* t = dialog.BuildTemplate();
    EXPECT_GE(dialog.TemplateSize(), 3u * 2048);
    EXPECT_EQ(DwordAt(t, 0), 0x90C80088u);
    EXPECT_EQ(DwordAt(t, 4), 0u);
    EXPECT_EQ(WordAt(t, 8), 2);  // the items added, not itemCount
    EXPECT_EQ(WordAt(t, 10), 10);
    EXPECT_EQ(WordAt(t, 14), 250);
    EXPECT_EQ(WordAt(t, 16), 140);
    EXPECT_EQ(WordAt(t, 18), 0);  // no menu
    EXPECT_EQ(WordAt(t, 20), 0);  // standard class
    std::u16string s;
    size_t pos = ReadString(t, 22, s);
    EXPECT_EQ(s, u"Unhandled Exception");

    pos = (pos + 3) & ~size_t(3);  // items start on 4-byte boundaries
    EXPECT_EQ(DwordAt(t, pos), 0x50000000u);
    EXPECT_EQ(WordAt(t, pos + 8), 1);
    EXPECT_EQ(WordAt(t, pos + 10), 125);
    EXPECT_EQ(WordAt(t, pos + 16), 2);  // id
    EXPECT_EQ(WordAt(t, pos + 18), 0xFFFF);
    EXPECT_EQ(WordAt(t, pos + 20), 0x0080);
    pos = ReadString(t, pos + 22, s);
    EXPECT_EQ(s, u"OK");
    EXPECT_EQ(WordAt(t, pos), 0);  // no creation data
    pos += 2;

    ASSERT_EQ(pos % 4, 2u);
    pos = (pos + 3) & ~size_t(3);
    EXPECT_EQ(DwordAt(t, pos), 0x10A00804u);
    EXPECT_EQ(WordAt(t, pos + 20), 0x0081);
    pos = ReadString(t, pos + 22, s);
    ASSERT_EQ(s.size(), 5002u);
    EXPECT_EQ(s[5000], u'\u00e9');  // Latin-1 range
    EXPECT_EQ(s[5001], u'\u20ac');  // Windows-1252 0x80 is the euro sign
    EXPECT_EQ(WordAt(t, pos), 0);
    EXPECT_LE(pos + 2, dialog.TemplateSize());
}

TEST(DialogTemplate, StaticItemWithoutTextAndCreationData) {
    DialogWindowInfo info;
    info.menu = "M";
    DialogWindow dialog(info);
    DialogItem stat;  // default: static class, no text
    dialog.AddItem(stat);
    DialogItem custom;
    custom.classAtom = 0x0082;
    custom.title = "x";
    static const uint8_t data[] = {4, 0, 0xAB, 0xCD};
    custom.hasCreationData = true;
    custom.creationData = data;
    custom.creationDataSize = 4;
    dialog.AddItem(custom);
    const uint8_t* t = dialog.BuildTemplate();
    std::u16string s;
    size_t pos = ReadString(t, 18, s);
    EXPECT_EQ(s, u"M");
    pos = ReadString(t, pos, s);  // class
    pos = ReadString(t, pos, s);  // title
    pos = (pos + 3) & ~size_t(3);
    EXPECT_EQ(WordAt(t, pos + 18), 0xFFFF);
    EXPECT_EQ(WordAt(t, pos + 20), 0x0082);
    EXPECT_EQ(WordAt(t, pos + 22), 0);  // empty text: one 0 word
    EXPECT_EQ(WordAt(t, pos + 24), 0);  // no creation data: one 0 word
    pos = (pos + 26 + 3) & ~size_t(3);
    pos = ReadString(t, pos + 22, s);
    EXPECT_EQ(s, u"x");
    EXPECT_EQ(t[pos], 4);
    EXPECT_EQ(t[pos + 2], 0xAB);
    EXPECT_EQ(t[pos + 3], 0xCD);
}

namespace {
struct CountingListener : DialogListener {
    int commands = 0;
    void OnCommand(HWND, WPARAM) override { ++commands; }
};
}  // namespace

TEST(DialogWindow, ProcedureRoutesCommandsAndCloseEndsTheRunner) {
    DialogWindow dialog(DialogWindowInfo{});
    CountingListener listener;
    HWND fake = reinterpret_cast<HWND>(uintptr_t(0x5150));
    EXPECT_EQ(DialogWindow::DialogProc(fake, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&dialog)),
              TRUE);
    // Run registers the listener; the non-interactive dialog closes at once.
    EXPECT_EQ(dialog.Run(nullptr, nullptr, &listener), 0);
    EXPECT_FALSE(listener.running);
    EXPECT_EQ(DialogWindow::DialogProc(fake, WM_COMMAND, 2, 0), TRUE);
    EXPECT_EQ(listener.commands, 0);  // removed from the listeners on close
    EXPECT_EQ(DialogWindow::DialogProc(fake, 0x0200, 0, 0), FALSE);
}
