// Fuzz target: scroll bars, sliders and progress bars driven by random operations. Four scroll
// bars (proportional and fixed thumbs, vertical and horizontal, arrows only), a slider and a
// progress bar are made from definitions; the input then sets ranges, pages, positions, track
// and part rectangles, work ranges and icons' offsets, presses, holds and drags through ticks of
// ProcessInput and direct hit tests at any coordinates, calls every progress setter and bind
// operation in all three modes (bound variables changed and revoked between frames) and draws
// through a painter that records nothing. After every step the positions and values stay inside
// their ranges.
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/fuzz/fuzz_bytes.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_slider.h"
#include "gfx/render/render_state.h"

namespace {

// Both sizes are below 256, so a single byte taken modulo the size can reach every pixel.
constexpr int kScrollScreenW = 160, kScrollScreenH = 120;

struct ScrollBytes : FuzzBytes {
    // The first byte read becomes the highest. Only patterns starting with the bits 01 are
    // returned whole, which gives 0x40000000 to 0x7FFFFFFF; the rest are reduced.
    int32_t I32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | U8();
        // Small values most of the time, any value now and then.
        if ((v & 0xC0000000u) == 0x40000000u) return static_cast<int32_t>(v);
        // The remainder keeps the sign of the value, so the range is -299 to 299: the bytes 0, 0,
        // 1, 144 make 400 and return 100, and four bytes of 255 return -1.
        return static_cast<int32_t>(v) % 300;
    }
    // Unlike I32 it reduces nothing, so the 64-bit setters get values from the whole range.
    uint64_t U64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = v << 8 | U8();
        return v;
    }
};

// Definitions: scroll bars 1-4 (4: a fixed thumb without an icon), slider 5, progress bars 6
// and 7. Icon ids without definitions give empty icons (parts with rectangles, no shapes).
const char kScrollFuzzXml[] =
    "<root>"
    "<window id='1' class='6' style='65537' range='10,10,12,100' uicon='1' dicon='2' ticon='3' "
    "urange='0,0,12,12' drange='0,88,12,12' trange='0,12,12,76'/>"
    "<window id='2' class='6' style='327681' range='30,10,12,100' uicon='1' dicon='2' ticon='3' "
    "urange='0,0,12,12' drange='0,88,12,12' trange='0,12,12,76'/>"
    "<window id='3' class='6' style='131073' range='10,115,140,5' uicon='1' dicon='2' ticon='3' "
    "urange='0,0,5,5' drange='135,0,5,5' trange='5,0,130,5'/>"
    "<window id='4' class='6' style='327681' range='50,10,12,60' uicon='1' dicon='2' "
    "urange='0,0,12,12' drange='0,48,12,12'/>"
    "<window id='5' class='8' style='1' range='70,10,80,12' workrange='4,0,72,12' sicon='4'/>"
    "<window id='6' class='7' style='3670017' range='70,30,80,12' picon='5'/>"
    "<window id='7' class='7' style='1376257' range='70,50,12,50' picon='5'/>"
    "</root>";

// A null name is turned into an empty string and refused like any other wrong name.
bool ScrollFuzzLoader(const char* name, std::string& out) {
    if (std::string(name ? name : "") != "fuzz.xml") return false;
    out = kScrollFuzzXml;
    return true;
}

// Supplies only a position and button 0; wheel, keys and text always read as empty.
// ClearMouseState does nothing, so the tick loop below has to end a press itself.
struct ScrollFuzzInput : UiInput {
    int x = 0, y = 0;
    bool down = false, pressed = false;
    void GetMousePos(int* px, int* py) override { *px = x, *py = y; }
    int GetMouseWheel() override { return 0; }
    bool MouseIsDown(int b) override { return b == 0 && down; }
    bool MouseIsPressed(int b) override { return b == 0 && pressed; }
    bool TabPressed() override { return false; }
    // A position set by the window code replaces the fuzzed one and is what the next tick reads.
    void SetMousePos(int px, int py) override { x = px, y = py; }
    void ClearMouseState() override {}
    const int32_t* GetEditKeyQueue() override {
        // Static, so the returned pointer stays valid after the call; the single zero stands for
        // an empty queue.
        static const int32_t none[1] = {0};
        return none;
    }
    void ClearEditKey(int) override {}
    const char* GetTypedText() override { return ""; }
    void ClearTypedText() override {}
};

// Discards every call and returns 0 where a result is due, so drawing runs the windows' own
// geometry and text code without producing output.
struct NullPainter : UiPainter {
    void FillRect(int, int, int, int, uint32_t, int) override {}
    void FillRectHalf(int, int, int, int, uint32_t, int) override {}
    void DrawShape(int, int, ShapeHandle*, int) override {}
    void DrawBitmap(int, int, int, int, const uint16_t*, int) override {}
    void DrawBitmapMasked(int, int, int, int, const uint16_t*, int, const uint8_t*) override {}
    void DrawShapeOp(UiShapeOp, int, int, ShapeHandle*, int, int, int, int) override {}
    void DrawText(const char*, int, int, int, int, int) override {}
    int DrawRichText(const char*, int, int, int, int, int) override { return 0; }
    void SetClipRect(int, int, int, int) override {}
    int PushClipRect() override { return 0; }
    int PopClipRect() override { return 0; }
    void GetFont() override {}
    void SetFont(int) override {}
    void PopFont() override {}
    void SetPaletteShift(int, int32_t, uint32_t, uint32_t) override {}
    void SetDrawLevel(int) override {}
    void SetColorRemapTable(const uint16_t*) override {}
};

// SetPage stores the page alone: the position is checked once a setter has clamped it again.
void CheckScroll(const CWndScroll* s, bool clamped) {
    if (!s || !clamped) return;
    // Widened before the subtraction, because an extreme maximum and page could overflow 32 bits.
    // With maximum 100 and page 30 the last valid position is 71.
    const int64_t lo = s->minimum, hi = int64_t{s->maximum} - s->page + 1;
    if (s->position < lo) std::abort();
    // A page larger than the range puts hi below lo: maximum 10 and page 20 give -9. No position
    // could satisfy both limits then, so only the lower one is required.
    if (hi >= lo && s->position > hi) std::abort();
}

// The position may never be negative, whatever the range. The upper limit is tested only when the
// range is not reversed and its maximum is not negative, as otherwise it could not be met together
// with the first rule.
void CheckSlider(const CWndSlider* s) {
    if (!s || s->position < 0) std::abort();
    if (s->minimum <= s->maximum && s->maximum >= 0 && s->position > s->maximum) std::abort();
}

// Sizes must never be negative. The value is compared with its range only in the 64-bit mode and
// only when the range is not reversed.
void CheckProgress(const CWndProgress* p) {
    if (!p) return;
    if (p->barWidth < 0 || p->barHeight < 0) std::abort();
    if (p->mode == kProgressMode64 && p->minimum <= p->maximum && (p->value < p->minimum || p->value > p->maximum))
        std::abort();
}

}  // namespace

// Creates the same seven windows for every input, then lets each step change one thing and checks
// all of them. Input and painter are swapped in for the run and put back at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        StartRenderer();
        SetScreenSize(kScrollScreenW, kScrollScreenH);
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    ScrollFuzzInput input;
    NullPainter painter;
    UiInput* previousInput = SetUiInput(&input);
    UiPainter* previousPainter = SetUiPainter(&painter);
    {
        ScrollBytes in{{data, size}};
        CWndManager m;
        m.SetScreenSize(kScrollScreenW, kScrollScreenH);
        m.SetXmlFileLoader(&ScrollFuzzLoader);
        m.Init();
        // The definitions are constant, so a failure to load them or to create a window is a
        // defect and not a matter of the input.
        if (!m.LoadWindowResource("fuzz.xml", false)) std::abort();
        CWndScroll* bars[4];
        // Window ids start at 1, so bars[0] is window 1 and bars[3] is window 4.
        for (int i = 0; i < 4; ++i) bars[i] = dynamic_cast<CWndScroll*>(m.CreateWnd(i + 1, 0, 0, nullptr));
        auto* slider = dynamic_cast<CWndSlider*>(m.CreateWnd(5, 0, 0, nullptr));
        CWndProgress* progress[2] = {dynamic_cast<CWndProgress*>(m.CreateWnd(6, 0, 0, nullptr)),
                                     dynamic_cast<CWndProgress*>(m.CreateWnd(7, 0, 0, nullptr))};
        if (!bars[0] || !bars[1] || !bars[2] || !bars[3] || !slider || !progress[0] || !progress[1]) std::abort();
        // Bound variables of the progress bars and their records.
        int32_t signedVars[3] = {0, 100, 50};
        uint32_t unsignedVars[3] = {0, 100, 50};
        uint64_t wideVars[3] = {0, 100, 50};
        // The tokens refer to these records by address, so the array must not move while they are
        // live. It is declared after the manager and therefore destroyed before it, which is why
        // the tokens are revoked at the end of the block.
        auto records = std::make_unique<WndBoundNumber[]>(9);
        // Three records for each type: 0 to 2 signed, 3 to 5 unsigned, 6 to 8 wide.
        for (int i = 0; i < 3; ++i) {
            records[i] = WndBoundNumber::Of(&signedVars[i]);
            records[3 + i] = WndBoundNumber::Of(&unsignedVars[i]);
            records[6 + i] = WndBoundNumber::Of(&wideVars[i]);
        }
        // Issued once and never refreshed. After a record is revoked its old number stays here, so
        // later binds can be given a dead token.
        uint32_t tokens[9];
        for (int i = 0; i < 9; ++i)
            tokens[i] = GetScriptRefs().Issue(&records[i], ScriptRefKind::BoundNumber, ScriptRefLife::Owned);

        // One flag per bar, telling whether CheckScroll may test the position. SetPage clears it,
        // and the range and position calls set it again.
        bool clamped[4] = {true, true, true, true};
        for (int step = 0; step < 300 && !in.Empty(); ++step) {
            // The low four bits pick the operation, bits 4 and 5 the scroll bar, bit 6 the
            // progress bar: 0x52 calls SetPos on bars[1], with progress[1] selected but unused.
            const uint8_t op = in.U8();
            CWndScroll* bar = bars[(op >> 4) & 3];
            bool& barClamped = clamped[(op >> 4) & 3];
            CWndProgress* pb = progress[(op >> 6) & 1];
            switch (op & 15) {
                case 0: {
                    // The two ends are not put in order, so reversed ranges are covered too.
                    const int32_t lo = in.I32(), hi = in.I32();
                    bar->SetRange(lo, hi);
                    barClamped = true;
                    break;
                }
                case 1:
                    bar->SetPage(in.I32());
                    barClamped = false;
                    break;
                case 2: {
                    const int32_t pos = in.I32();
                    bar->SetPos(pos, in.U8() & 1);
                    barClamped = true;
                    break;
                }
                case 3:
                    bar->ScrollTo(in.I32());
                    barClamped = true;
                    break;
                case 4:
                    bar->Step(in.U8() & 1);
                    barClamped = true;
                    bar->Navigate(in.U8() % 10, in.U8() & 1, 0);
                    break;
                case 5: {
                    // The track and the thumb's rectangle, as a resized bar would have them.
                    const uint8_t which = in.U8();
                    // The low two bits pick the part and the next three the field: which = 22
                    // gives part 2 and field 5, so partTop[2] is overwritten. The clamped flag is
                    // left alone, as geometry must not push a position out of its range.
                    int32_t* fields[] = {&bar->trackStartX, &bar->trackStartY, &bar->trackLengthX,
                                         &bar->trackLengthY, &bar->partLeft[which % 4], &bar->partTop[which % 4],
                                         &bar->partRight[which % 4], &bar->partBottom[which % 4]};
                    *fields[(which >> 2) % 8] = in.I32();
                    break;
                }
                case 6:
                case 7: {
                    // A tick of input routing: hover, press, hold, release anywhere on the screen.
                    const uint8_t buttons = in.U8();
                    input.x = in.U8() % kScrollScreenW;
                    input.y = in.U8() % kScrollScreenH;
                    // A press is the change from up to down, so it has to be worked out before
                    // down takes its new value.
                    input.pressed = (buttons & 1) && !input.down;
                    input.down = buttons & 1;
                    // Between 1 and 48 ticks: buttons = 7 holds the button for 4 ticks, the first
                    // of them with the press if it was up before.
                    const int ticks = 1 + (buttons >> 1) % 48;
                    for (int t = 0; t < ticks; ++t) {
                        m.ProcessInput();
                        // Only the first tick sees the press; the rest see a held button, or a
                        // plain hover if it is up.
                        input.pressed = false;
                    }
                    break;
                }
                case 8: {
                    // A hit test at any coordinates.
                    const int32_t x = in.I32(), y = in.I32();
                    // An odd byte selects the fixed code; an even one costs a further byte, which
                    // gives 0 to 2.
                    const uint32_t code = (in.U8() & 1) ? 0x80000001u : in.U8() % 3;
                    bar->HitTest(x, y, 0, code);
                    slider->HitTest(x, y, 0, code);
                    break;
                }
                case 9: {
                    const int32_t a = in.I32(), b = in.I32();
                    switch (in.U8() % 4) {
                        case 0: slider->SetRange(a, b); break;
                        case 1: slider->SetPos(a); break;
                        case 2: slider->SetPosFromPoint(a, b); break;
                        default:
                            // The start is kept within -199 to 199, while width and height take
                            // any value I32 can give, zero and negative included.
                            slider->workX = a % 200, slider->workWidth = b;
                            slider->workHeight = in.I32();
                            break;
                    }
                    break;
                }
                case 10: {
                    // Both numbers are read even when SetPos uses just the first, so either choice
                    // consumes the same bytes.
                    const int32_t a = in.I32(), b = in.I32();
                    if (in.U8() & 1)
                        pb->SetRange(a, b);
                    else
                        pb->SetPos(a);
                    break;
                }
                case 11: {
                    // Small negative numbers become values near the top of the unsigned range: -1
                    // turns into 4294967295.
                    const uint32_t a = static_cast<uint32_t>(in.I32()), b = static_cast<uint32_t>(in.I32());
                    if (in.U8() & 1)
                        pb->SetRangeUnsigned(a, b);
                    else
                        pb->SetPosUnsigned(a);
                    break;
                }
                case 12: {
                    const uint64_t a = in.U64(), b = in.U64();
                    if (in.U8() & 1)
                        pb->SetRange64(a, b);
                    else
                        pb->SetPos64(a);
                    break;
                }
                case 13: {
                    // Bind operations over live, mismatched, revoked or no tokens.
                    const uint8_t which = in.U8();
                    // Any of the nine tokens may go to any bind call, so a signed bind can receive
                    // the record of a wide variable. With bit 0x80 set every argument is 0, though
                    // its byte is still read.
                    const auto token = [&](int i) { return (which & 0x80) ? 0u : tokens[i % 9]; };
                    switch (which % 6) {
                        case 0: pb->BindPos(token(in.U8())); break;
                        case 1: pb->BindRange(token(in.U8()), token(in.U8())); break;
                        case 2: pb->BindPosUnsigned(token(in.U8())); break;
                        case 3: pb->BindRangeUnsigned(token(in.U8()), token(in.U8())); break;
                        case 4: pb->BindPos64(token(in.U8())); break;
                        default: pb->BindRange64(token(in.U8()), token(in.U8())); break;
                    }
                    break;
                }
                case 14: {
                    // The values 0 to 8 follow the order of the records, and 9 revokes: which = 7
                    // changes wideVars[1].
                    const uint8_t which = in.U8() % 10;
                    if (which == 9) {
                        GetScriptRefs().RevokeObject(&records[in.U8() % 9]);
                    } else {
                        const int i = which % 3;
                        const int32_t v = in.I32();
                        if (which < 3)
                            signedVars[i] = v;
                        else if (which < 6)
                            unsignedVars[i] = static_cast<uint32_t>(v);
                        else
                            wideVars[i] = in.U64();
                    }
                    // Runs straight after the change or the revocation, so the checks below see
                    // the bar after it has handled its bindings again.
                    pb->Process();
                    break;
                }
                default: {
                    // The low six bits of the byte toggle style bits 16 to 21; the mask drops the
                    // upper two. The byte 0x41 flips bit 16 alone, and flipping it again restores
                    // the style.
                    pb->style ^= uint32_t{in.U8()} << 16 & 0x3F0000u;
                    m.DrawAll();
                    (void)pb->BarText();
                    break;
                }
            }
            // All windows are checked, not just the one the step chose, so an operation that
            // disturbs another window is caught at once.
            for (int i = 0; i < 4; ++i) CheckScroll(bars[i], clamped[i]);
            CheckSlider(slider);
            CheckProgress(progress[0]);
            CheckProgress(progress[1]);
        }
        // The table of tokens outlives this input while the records do not, so each must be
        // revoked before the block ends.
        for (int i = 0; i < 9; ++i) GetScriptRefs().RevokeObject(&records[i]);
    }
    // Put back only after the manager is gone, because painter and input are locals that its
    // windows use until then.
    SetUiPainter(previousPainter);
    SetUiInput(previousInput);
    return 0;
}
