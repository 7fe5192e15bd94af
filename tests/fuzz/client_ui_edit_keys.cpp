// Fuzz target: a single-line or multi-line edit driven by random typed text in each byte
// character set, edit-key queues with every code, the selection key, mouse presses and drags,
// clipboard texts, SetText and InsertText, with limits, words and lines from the allowed ranges.
// After every step: the text is valid in its character set (no split character) and fits the
// buffer, the caret, the first visible position and the selection sit on character boundaries,
// an insertion never takes the text's display width past the limit, and the lines of a
// multi-line edit are in order, inside the text and at most max lines.
// fuzz-link: client_ui
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_bytes.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_multi_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

using EditFuzzBytes = FuzzBytes;

// The input seam as the platform keeps it: a 32-entry zero-terminated key queue cleared in place.
struct EditFuzzInput : UiInput {
    int x = 0, y = 0;
    bool down = false, pressed = false, shift = false;
    std::string typed, clipboard;
    // One entry more than the 32 keys a step can write, so the last stays zero and a reader that
    // stops at zero never leaves the array.
    int32_t queue[33] = {};
    void GetMousePos(int* px, int* py) override {
        if (px) *px = x;
        if (py) *py = y;
    }
    int GetMouseWheel() override { return 0; }
    bool MouseIsDown(int b) override { return b == 0 && down; }
    bool MouseIsPressed(int b) override { return b == 0 && pressed; }
    bool TabPressed() override { return false; }
    // Slots 5 and 6 both answer for the selection key, so the one shift flag drives either; every
    // other slot reads as up.
    bool CommandKeyIsDown(int slot) override { return (slot == 5 || slot == 6) && shift; }
    const int32_t* GetEditKeyQueue() override { return queue; }
    // Zeroes matching entries without closing the gap: clearing 3 from {3, 5, 3} leaves {0, 5, 0},
    // which a reader that stops at zero takes as empty.
    void ClearEditKey(int code) override {
        for (int32_t& k : queue)
            if (k == code) k = 0;
    }
    const char* GetTypedText() override { return typed.c_str(); }
    void ClearTypedText() override {
        typed.clear();
        std::fill(std::begin(queue), std::end(queue), 0);
    }
    const char* GetClipboardText() override { return clipboard.c_str(); }
    // Null becomes an empty text, since a std::string must not be assigned from a null pointer.
    void SetClipboardText(const char* t) override { clipboard = t ? t : ""; }
    void SetMousePos(int px, int py) override { x = px, y = py; }
    void ClearMouseState() override { down = pressed = false; }
};

// Global because the loader is a plain function with no context argument. It must be filled before
// LoadWindowResource asks for "edit.xml".
std::string g_editFuzzXml;
bool EditFuzzLoader(const char* name, std::string& out) {
    if (!name || std::string(name) != "edit.xml") return false;
    out = g_editFuzzXml;
    return true;
}

// Slot 1: half-width 8 x 16 and full-width 16 x 16 bitmap fonts from a private folder.
void EditFuzzFonts() {
    char dir[] = "/tmp/veyrun-fuzz-edit-XXXXXX";
    if (!mkdtemp(dir)) return;
    const std::string half = std::string(dir) + "/half.fnt", full = std::string(dir) + "/full.fnt";
    // At one bit per pixel an 8 x 16 glyph takes 16 bytes and a 16 x 16 glyph 32, so these hold
    // 256 and 64 identical glyphs.
    const std::string halfBytes(256 * 16, '\x44'), fullBytes(64 * 32, '\x7F');
    FILE* f = std::fopen(half.c_str(), "wb");
    if (f) std::fwrite(halfBytes.data(), 1, halfBytes.size(), f), std::fclose(f);
    f = std::fopen(full.c_str(), "wb");
    if (f) std::fwrite(fullBytes.data(), 1, fullBytes.size(), f), std::fclose(f);
    SetFontFile(1, kFontPartHalf, half.c_str());
    SetFontKind(1, kFontPartHalf, kFontKindRaw);
    SetFontMetrics(1, kFontPartHalf, 8, 16, 0, 0);
    SetFontFile(1, kFontPartFull, full.c_str());
    SetFontKind(1, kFontPartFull, kFontKindRaw);
    SetFontMetrics(1, kFontPartFull, 16, 16, 0, 0);
    CreateFonts();
    // The files may go only once CreateFonts has run, and both must go before rmdir, which refuses
    // a folder that is not empty.
    std::remove(half.c_str());
    std::remove(full.c_str());
    rmdir(dir);
}

// Walks whole characters from the start, because a byte alone does not tell whether it begins one.
// Offset 1 in a text that opens with a two-byte character fails: i steps from 0 to 2. The end of
// the text counts as a boundary, and the step of at least 1 keeps the walk from stalling.
bool EditFuzzBoundary(const std::string& t, int32_t offset) {
    if (offset < 0 || offset > static_cast<int32_t>(t.size())) return false;
    int32_t i = 0;
    while (i < offset) i += std::max(1, CharSetStepLen(t.c_str() + i));
    return i == offset;
}

// Aborts so that the fuzzer records the input as a crash; the macro below passes the line of the
// failed check.
void EditFuzzFail(int line) {
    std::fprintf(stderr, "edit fuzz check failed at line %d\n", line);
    std::abort();
}
#define EditFuzzCheck(ok) ((ok) ? (void)0 : EditFuzzFail(__LINE__))

// columnsBefore is the display width before the step. A text already wider than the limit may stay
// so but not grow: with limit 10 and 14 columns before, 14 passes and 15 fails. Callers pass
// insertion as false where the limit is not to be checked.
void EditFuzzCheckText(const CWndEdit& e, int columnsBefore, bool insertion) {
    const std::string t = e.GetText();
    // The extra byte is the terminating zero, which has to fit in the buffer too.
    EditFuzzCheck(t.size() + 1 <= e.BufferSize());
    for (size_t i = 0; i < t.size();) {
        const char* p = t.c_str() + i;
        const int n = CharSetCharLen(p);
        // Both length functions must agree on each character, and a length above zero is also what
        // moves this loop forward.
        EditFuzzCheck(n > 0 && CharSetStepLen(p) == n);
        EditFuzzCheck(n < 2 || CharSetIsValidChar(p));
        i += static_cast<size_t>(n);
    }
    EditFuzzCheck(EditFuzzBoundary(t, e.caret));
    EditFuzzCheck(EditFuzzBoundary(t, e.firstVisible) && e.firstVisible <= e.caret);
    // Either end of the selection may be -1 on its own, which is accepted as not set.
    EditFuzzCheck(e.selAnchor == -1 || EditFuzzBoundary(t, e.selAnchor));
    EditFuzzCheck(e.selEnd == -1 || EditFuzzBoundary(t, e.selEnd));
    // A numeric edit's clamp writes its bound whatever its width.
    if (insertion && !(e.style & kEditStyleNumeric)) EditFuzzCheck(e.TextColumns() <= std::max(e.limit, columnsBefore));
    if (const auto* m = dynamic_cast<const CWndMultiEdit*>(&e)) {
        EditFuzzCheck(m->lineCount >= 0 && m->lineCount <= m->maxLines);
        int32_t next = 0;
        for (int32_t i = 0; i < m->lineCount; ++i) {
            const int32_t start = m->lineStarts[static_cast<size_t>(i)], len = m->lineLengths[static_cast<size_t>(i)];
            EditFuzzCheck(start == next && len >= 0 && start + len <= static_cast<int32_t>(t.size()));
            next = start + len;
        }
        // With no lines there is no upper bound to hold the caret line to, so only its sign is
        // checked.
        EditFuzzCheck(m->caretLine >= 0 && (m->lineCount == 0 || m->caretLine < m->lineCount));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process; the renderer and fonts then serve every later input.
    static bool started = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        EditFuzzFonts();
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    EditFuzzBytes in{data, size};
    CharSetSelect(in.U8() % 6);  // the byte character sets (UTF-16 text is not byte text)
    const bool multi = in.U8() & 1;
    const uint16_t limit = in.U16();
    const int lines = in.U16() % 1100, words = in.U16() % 1100;  // a little past the bounds too
    const uint8_t styleBits = in.U8();
    const int workWidth = in.U8();
    // Each of the low six bits adds one flag to the base style 1, so 0x05 gives a password edit
    // that also has the paste style.
    uint32_t style = 1;
    if (styleBits & 1) style |= kEditStylePassword;
    if (styleBits & 2) style |= kEditStyleNumeric;
    if (styleBits & 4) style |= kEditStylePaste;
    if (styleBits & 8) style |= kEditStyleNewline;
    if (styleBits & 16) style |= kEditStyleCentreX;
    if (styleBits & 32) style |= kEditStyleCentreY;
    g_editFuzzXml = "<root><window id=\"1\" class=\"" + std::string(multi ? "11" : "3") + "\" style=\"" +
                    std::to_string(style) + "\" range=\"10,10,200,40\" workrange=\"2,2," + std::to_string(workWidth) +
                    ",36\" font=\"1\" fcolor=\"1\" limit=\"" + std::to_string(limit) + "\" lines=\"" +
                    std::to_string(lines) + "\" words=\"" + std::to_string(words) +
                    "\"/><color id=\"1\" normal=\"255,255,255\"/></root>";
    EditFuzzInput input;
    // The input object lives on this stack frame, so the previous one is put back before
    // returning, after the manager's scope has closed.
    UiInput* previous = SetUiInput(&input);
    {
        CWndManagerEx m;
        m.SetScreenSize(320, 240);
        m.SetXmlFileLoader(&EditFuzzLoader);
        m.Init();
        // Null if the resource is refused or no edit comes back; the steps are then skipped and
        // only the cleanup runs.
        auto* e = m.LoadWindowResource("edit.xml", false) ? dynamic_cast<CWndEdit*>(m.CreateWnd(1, 0, 0, nullptr, 0))
                                                         : nullptr;
        if (e) {
            // Kept apart from e, because a step may destroy the window; looking the handle up
            // tells whether e may still be used.
            const WndHandle handle = e->handle;
            m.focusHandle = handle;
            e->maxNumber = static_cast<int64_t>(in.U16()) - 100;
            EditFuzzCheckText(*e, 0, false);
            for (int step = 0; step < 64 && in.n > 0 && m.GetWnd(handle) == e; ++step) {
                const int before = e->TextColumns();
                bool insertion = true;
                const uint8_t op = in.U8();
                // A press lasts one step, while the held button, position and selection key carry
                // over, so drags can span several steps.
                input.pressed = false;
                switch (op % 10) {
                    case 0:
                    case 1: input.typed = in.Text(64); break;
                    case 2:
                    case 3: {
                        const int count = in.U8() % 33;
                        // Codes run from 0 to 15, and a 0 in the middle ends the queue early for a
                        // reader that stops at zero.
                        for (int i = 0; i < count; ++i) input.queue[i] = in.U8() % 16;
                        break;
                    }
                    case 4: input.shift = !input.shift; break;
                    case 5:
                        input.x = in.U8() + 0;
                        input.y = in.U8() % 64;
                        // The bits come from the same byte that chose this case: 15 releases the
                        // button, 25 (0x19) presses it and 45 (0x2D) holds it without a press.
                        input.pressed = (op & 0x10) != 0;
                        input.down = (op & 0x20) != 0 || input.pressed;
                        break;
                    case 6: input.clipboard = in.Text(64); break;
                    case 7:
                        e->SetText(in.Text(255).c_str());
                        insertion = false;
                        break;
                    case 8: e->InsertText(in.Text(64).c_str()); break;
                    case 9: {
                        const uint8_t what = in.U8();
                        auto* me = dynamic_cast<CWndMultiEdit*>(e);
                        if (what % 6 == 0) m.focusHandle = m.focusHandle ? 0 : handle;
                        if (what % 6 == 1) m.alwaysEditHandle = m.alwaysEditHandle ? 0 : handle;
                        if (what % 6 == 2) e->ClearText();
                        if (me && what % 6 == 3) me->SetMaxLines(static_cast<int16_t>(in.U16()));
                        if (me && what % 6 == 4) me->SetWordsPerLine(static_cast<int16_t>(in.U16()));
                        if (me && what % 6 == 5) me->SetLineHeight(static_cast<int8_t>(in.U8()));
                        // The three layout setters switch the limit check off for this step, even
                        // on a single-line edit, where they are not called.
                        insertion = what % 6 < 3;
                        break;
                    }
                }
                m.ProcessInput();
                EndScriptTick();
                if (m.GetWnd(handle) != e) break;
                e->Draw();
                ResetDrawList();
                int cx = 0, cy = 0;
                e->GetCaretPos(&cx, &cy);
                EditFuzzCheckText(*e, before, insertion);
                // Typed text and keys left unread must not leak into the next step; the clipboard
                // is kept for later pastes.
                input.typed.clear();
                std::fill(std::begin(input.queue), std::end(input.queue), 0);
            }
        }
        m.DestroyAllWindows();
    }
    SetUiInput(previous);
    GetScriptRefs().Clear();
    return 0;
}
