/*
 * Serializes a dialog's records into an in-memory template, runs it modally and routes its
 * messages back to the object. Run hands its own address to the dialog manager, WM_INITDIALOG
 * pairs it with the window handle, and later messages find the dialog through that program-wide
 * map. The pairs are dropped when the modal call returns or the object is destroyed.
 */
#include "engine/platform/dialogs/dialog_window.h"

#include <cstring>

#include "engine/core/exceptions.h"
#include "engine/platform/dialogs/win_dialogs.h"

namespace {

// Writes little-endian words into the zero-filled template block.
class TemplateWriter {
  public:
    explicit TemplateWriter(std::vector<uint8_t>& block) : block_(block) {}

    // Only moves the cursor. The bytes passed over are already zero, or become zero when the next
    // Reserve grows the block.
    void Align4() { pos_ = (pos_ + 3) & ~size_t(3); }
    void Word(uint16_t v) {
        Reserve(2);
        block_[pos_++] = uint8_t(v & 0xFF);
        block_[pos_++] = uint8_t(v >> 8);
    }
    void Dword(uint32_t v) {
        Word(uint16_t(v & 0xFFFF));
        Word(uint16_t(v >> 16));
    }
    // A string with its terminating zero, or one 0 word when empty.
    void String(const std::string& text) {
        for (char16_t c : AnsiToUtf16(text)) Word(uint16_t(c));
        Word(0);
    }
    void Bytes(const uint8_t* data, size_t n) {
        Reserve(n);
        if (n) std::memcpy(block_.data() + pos_, data, n);
        pos_ += n;
    }

  private:
    void Reserve(size_t n) {
        // Growing may move the block, so its address may be taken only after the last write.
        if (pos_ + n > block_.size()) block_.resize(pos_ + n, 0);
    }
    std::vector<uint8_t>& block_;
    size_t pos_ = 0;
};

// Dialog window handle -> dialog window, for the whole program. A dialog
// window's pairs go when its dialog has ended, so that a later dialog given
// the same handle cannot reach it. Never destroyed, so no static
// destructor can run it away.
struct WindowMapEntry {
    HWND window = nullptr;
    DialogWindow* dialog = nullptr;
    bool operator==(const WindowMapEntry&) const = default;
};

I3D::GrowableArray<WindowMapEntry>& WindowMap() {
    static auto* map = new I3D::GrowableArray<WindowMapEntry>(8);
    return *map;
}

// Keeps one entry per handle: a handle already in the map gets the new dialog instead of a second
// entry.
void MapWindow(HWND window, DialogWindow* dialog) {
    auto& map = WindowMap();
    for (auto& entry : map)
        if (entry.window == window) {
            entry.dialog = dialog;
            return;
        }
    map.Append({window, dialog});
}

void UnmapDialog(const DialogWindow* dialog) {
    auto& map = WindowMap();
    // The index advances only when nothing was removed, so whatever then stands at i is examined
    // too.
    for (int32_t i = 0; i < map.Count();)
        if (map[i].dialog == dialog)
            map.Remove(WindowMapEntry(map[i]));
        else
            ++i;
}

DialogWindow* LookUpWindow(HWND window) {
    for (const auto& entry : WindowMap())
        if (entry.window == window) return entry.dialog;
    return nullptr;
}

}  // namespace

// The order of the writes is the format itself, and ReadDialogTemplate reads the fields in the
// same order; a change here needs one there.
const uint8_t* DialogWindow::BuildTemplate() {
    // At least (items + 1) x 2048 bytes; longer texts make the block grow.
    template_.assign(size_t(items_.Count() + 1) * 2048, 0);
    // The block starts zeroed, and its unused tail stays part of TemplateSize: two items with
    // short texts give 3 x 2048 = 6144 bytes.
    TemplateWriter out(template_);
    out.Dword(info_.style);
    out.Dword(info_.exStyle);
    out.Word(uint16_t(items_.Count()));
    out.Word(uint16_t(info_.x));
    out.Word(uint16_t(info_.y));
    out.Word(uint16_t(info_.cx));
    out.Word(uint16_t(info_.cy));
    // An empty menu or class name is written as a single 0 word, which the format takes as no menu
    // and the standard dialog class.
    out.String(info_.menu);
    out.String(info_.className);
    out.String(info_.title);
    for (const DialogItem& item : items_) {
        // Each record must begin on a 4-byte boundary, and the strings before it can end on any
        // even offset.
        out.Align4();
        out.Dword(item.style);
        out.Dword(item.exStyle);
        out.Word(uint16_t(item.x));
        out.Word(uint16_t(item.y));
        out.Word(uint16_t(item.cx));
        out.Word(uint16_t(item.cy));
        out.Word(item.id);
        // 0xFFFF announces that an atom follows instead of a name. Without an atom, the 0 word is
        // an empty class name.
        if (item.classAtom != 0) {
            out.Word(0xFFFF);
            out.Word(item.classAtom);
        } else {
            out.Word(0);
        }
        out.String(item.title);
        if (item.classAtom == 0 && item.title.empty())
            MessageBoxA(nullptr, "something is wrong", "", MB_OK);
        // Creation data carries its own size in its first word, so none is written here; an item
        // without any gets a 0 word in that place.
        if (item.hasCreationData)
            out.Bytes(item.creationData, item.creationData ? item.creationDataSize : 0);
        else
            out.Word(0);
    }
    return template_.data();
}

INT_PTR DialogWindow::Run(HINSTANCE instance, HWND parent, DialogListener* listener) {
    // runner_ stays set until WM_CLOSE clears it, so a further Run before then throws, with or
    // without a listener of its own.
    if (runner_)
        throw IEX::TextException(
            "DialogWindow::Run: an instance of the dialogbox is already running");
    if (listener) {
        listeners_.Append(listener);
        runner_ = listener;
        listener->running = true;
    }
    // The template lies in template_, which must not be rebuilt while the dialog manager is
    // reading it.
    const uint8_t* header = BuildTemplate();
    const INT_PTR result = DialogBoxIndirectParamA(
        instance, header, parent, &DialogWindow::DialogProc, reinterpret_cast<LPARAM>(this));
    UnmapDialog(this);
    return result;
}

DialogWindow::~DialogWindow() {
    // Also covers a Run that an exception left before it reached its own UnmapDialog.
    UnmapDialog(this);
}

INT_PTR DialogWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // lParam is the address that Run passed. Until this entry exists, WM_CLOSE and
            // WM_COMMAND find no dialog and reach no listener.
            if (lParam != 0) MapWindow(window, reinterpret_cast<DialogWindow*>(lParam));
            return TRUE;
        case WM_CLOSE: {
            DialogWindow* dialog = LookUpWindow(window);
            // The listener is told and taken off the list before the dialog ends, so the next Run
            // starts without it.
            if (dialog && dialog->runner_) {
                dialog->runner_->running = false;
                dialog->listeners_.Remove(dialog->runner_);
                dialog->runner_ = nullptr;
            }
            // The 0 becomes the result of the modal call, and so of Run.
            EndDialog(window, 0);
            return TRUE;
        }
        case WM_COMMAND: {
            DialogWindow* dialog = LookUpWindow(window);
            // The count is read anew each round, so a listener that leaves the list during
            // OnCommand does not push the index past the end.
            if (dialog)
                for (int32_t i = 0; i < dialog->listeners_.Count(); ++i)
                    dialog->listeners_[i]->OnCommand(window, wParam);
            return TRUE;
        }
        default:
            return FALSE;
    }
}
