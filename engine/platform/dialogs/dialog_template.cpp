/*
 * Walks a dialog template from front to back with a single cursor and collects the header and
 * controls into a DialogLayout. Since each field starts where the one before ended, even unwanted
 * fields must be read to reach the next. A separate conversion turns the UTF-16 texts into UTF-8.
 */
#include "engine/platform/dialogs/dialog_template.h"

namespace {

// Knows no length and checks no end; the counts and terminators in the template alone decide how
// far it reads.
class TemplateReader {
  public:
    explicit TemplateReader(const uint8_t* base) : base_(base) {}

    // Rounds the offset from the template's start, not the address: 18 becomes 20, and 20 stays.
    void Align4() { pos_ = (pos_ + 3) & ~size_t(3); }
    uint16_t Word() {
        // Joined from single bytes, low one first, so neither the host's byte order nor the
        // address's alignment matters.
        const uint16_t v = uint16_t(base_[pos_] | base_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    uint32_t Dword() {
        // The low word is read in a statement of its own, because the operands of | may be
        // evaluated in either order.
        const uint32_t low = Word();
        return low | uint32_t(Word()) << 16;
    }
    // A string, or one 0 word for none, or 0xFFFF and an ordinal (which
    // comes back in ordinal, with an empty text).
    std::u16string String(uint16_t* ordinal = nullptr) {
        std::u16string out;
        uint16_t first = Word();
        if (first == 0xFFFF) {
            const uint16_t value = Word();
            // The ordinal is consumed even when the caller does not want it, which keeps the
            // cursor right.
            if (ordinal) *ordinal = value;
            return out;
        }
        for (uint16_t c = first; c != 0; c = Word()) out += char16_t(c);
        return out;
    }
    void Skip(size_t n) { pos_ += n; }

  private:
    const uint8_t* base_;
    size_t pos_ = 0;
};

}  // namespace

DialogLayout ReadDialogTemplate(const void* dialogTemplate) {
    TemplateReader in(static_cast<const uint8_t*>(dialogTemplate));
    DialogLayout layout;
    layout.style = in.Dword();
    in.Dword();  // extended style
    const uint16_t count = in.Word();
    // The cast brings back negative positions: 0xFFFF becomes -1.
    layout.x = int16_t(in.Word());
    layout.y = int16_t(in.Word());
    layout.cx = int16_t(in.Word());
    layout.cy = int16_t(in.Word());
    in.String();  // menu
    in.String();  // class
    // No font fields are read after the title, so the style must not contain DS_SETFONT.
    layout.title = in.String();
    for (uint16_t i = 0; i < count; ++i) {
        in.Align4();
        DialogControl c;
        c.style = in.Dword();
        in.Dword();  // extended style
        c.x = int16_t(in.Word());
        c.y = int16_t(in.Word());
        c.cx = int16_t(in.Word());
        c.cy = int16_t(in.Word());
        c.id = in.Word();
        c.className = in.String(&c.classAtom);
        c.text = in.String();
        // Creation data: a size word that counts itself, or one 0 word.
        const uint16_t extra = in.Word();
        // A size word of 6 leaves 4 bytes to skip; 0 and 2 leave none.
        if (extra > 2) in.Skip(extra - 2);
        layout.controls.push_back(std::move(c));
    }
    return layout;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment uses up the second
            // half, so the loop does not meet it as a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
            out += char(0xE0 | c >> 12);
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
