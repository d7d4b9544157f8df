#pragma once
// A modal dialog described by records in memory instead of a resource: the
// template is built at run time in the platform's in-memory dialog format
// and run by the platform's dialog manager.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/growable_array.h"
#include "engine/platform/dialogs/code_page.h"
#include "engine/platform/win_types.h"

struct DialogWindowInfo {
    uint32_t style = 0;  // must not contain DS_SETFONT: no font fields are written
    uint32_t exStyle = 0;
    uint16_t itemCount = 0;  // ignored: the template holds the items added
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;       // empty for none
    std::string className;  // empty for the standard dialog class
    std::string title;
};

struct DialogItem {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    std::string title;            // empty for none
    uint16_t classAtom = 0x0082;  // 0x0080 button, 0x0081 edit, 0x0082 static; 0 for none
    bool hasCreationData = false;
    const uint8_t* creationData = nullptr;  // not owned; starts with its 16-bit size
    uint32_t creationDataSize = 0;
};

class DialogListener {
  public:
    virtual ~DialogListener() = default;
    // command: WM_COMMAND's wParam (control id low, notification code high).
    virtual void OnCommand(HWND window, WPARAM command) = 0;
    bool running = false;
};

class DialogWindow {
  public:
    explicit DialogWindow(const DialogWindowInfo& info) : info_(info) {}
    ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    void AddItem(const DialogItem& item) { items_.Append(item); }
    // Builds the template and returns the address of its header. The block
    // stays owned by the dialog window until the next build.
    const uint8_t* BuildTemplate();
    // Size in bytes of the last template block.
    size_t TemplateSize() const { return template_.size(); }
    // Shows the dialog modally; returns the dialog manager's result.
    INT_PTR Run(HINSTANCE instance, HWND parent, DialogListener* listener);

    // The dialog procedure the dialog manager calls.
    static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  private:
    I3D::GrowableArray<DialogListener*> listeners_;
    DialogWindowInfo info_;
    I3D::GrowableArray<DialogItem> items_;
    std::vector<uint8_t> template_;
    DialogListener* runner_ = nullptr;
};
