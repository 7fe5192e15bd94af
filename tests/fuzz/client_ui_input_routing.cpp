// Fuzz target: input routing over a generated tree of windows. The input first builds up to 12
// top-level windows with up to three children each (styles from the input: movable, modal,
// popup, drag source and target, disabled, hidden; custom windows among them), then drives ticks
// of ProcessInput with mouse positions, buttons, wheel, Tab, help mode and capture. The windows'
// notify reads the input too and destroys, creates, hides and shows windows and starts drags.
// After every tick: the z-order list is consistent, the modal count equals the modal windows,
// and capture, hover and focus never name a destroyed window.
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_bytes.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/render_state.h"

namespace {

constexpr int kScreenW = 160, kScreenH = 120;

using Bytes = FuzzBytes;

// Definitions: ids 1-8 are plain windows and 9-12 custom windows; each has three children
// (ids 101-103), whose styles the input changes after creation.
std::string FuzzXml() {
    std::string xml = "<root>";
    for (int id = 1; id <= 12; ++id)
        xml += "<window id=\"" + std::to_string(id) + "\" class=\"" + (id > 8 ? "12" : "1") +
               "\" style=\"1\" range=\"0,0,40,30\"><child>101</child><child>102</child><child>103</child></window>";
    // The children sit side by side at x 0, 12 and 24, each 10 wide, so a gap of 2 lies between
    // neighbours.
    for (int id = 101; id <= 103; ++id)
        xml += "<window id=\"" + std::to_string(id) + "\" class=\"1\" style=\"1\" range=\"" +
               std::to_string((id - 101) * 12) + ",4,10,10\"/>";
    return xml + "</root>";
}

bool Loader(const char* name, std::string& out) {
    if (std::string(name ? name : "") != "fuzz.xml") return false;
    out = FuzzXml();
    return true;
}

struct FuzzInput : UiInput {
    int x = 0, y = 0, wheel = 0;
    // cleared hides both buttons for the rest of the tick without touching down, so a button still
    // held shows again on the next tick.
    bool down[2] = {}, pressed[2] = {}, tab = false, cleared = false;
    void GetMousePos(int* px, int* py) override { *px = x, *py = y; }
    int GetMouseWheel() override { return wheel; }
    bool MouseIsDown(int b) override { return b >= 0 && b < 2 && !cleared && down[b]; }
    bool MouseIsPressed(int b) override { return b >= 0 && b < 2 && !cleared && pressed[b]; }
    bool TabPressed() override { return tab; }
    void SetMousePos(int px, int py) override { x = px, y = py; }
    void ClearMouseState() override { cleared = true; }
    const int32_t* GetEditKeyQueue() override {
        static const int32_t none[1] = {0};
        return none;
    }
    void ClearEditKey(int) override {}
    const char* GetTypedText() override { return ""; }
    void ClearTypedText() override {}
};

struct FuzzWorld;

// OnNotify is defined after FuzzWorld because its body needs the complete type.
struct FuzzNotify : IWndNotify {
    FuzzWorld* world = nullptr;
    int OnNotify(CWndBase* wnd, int event, int, uint32_t, uint32_t p2) override;
};

struct FuzzWorld {
    CWndManagerEx m;
    Bytes in{nullptr, 0};
    FuzzNotify notify;
    DragRecord record;
    // Counts the notifies now running inside one another, since an action taken in one can raise
    // more.
    int depth = 0;

    // Picks from the windows between the Bottom and Top end markers, using one input byte, or
    // returns 0 without reading when there are none.
    WndHandle AnyWindow() {
        std::vector<WndHandle> all;
        for (CWndBase* w = m.Bottom()->next; w != m.Top(); w = w->next) all.push_back(w->handle);
        if (all.empty()) return 0;
        return all[in.U8() % all.size()];
    }

    void Build(int id, uint8_t styleBits, uint8_t posX, uint8_t posY) {
        uint32_t extra = 0;
        if (styleBits & 0x01) extra |= kWndStyleMovable;
        if (styleBits & 0x02) extra |= kWndStyleModal;
        if (styleBits & 0x04) extra |= kWndStylePopup;
        if (styleBits & 0x08) extra |= kWndStyleDragSource;
        if (styleBits & 0x10) extra |= kWndStyleDropTarget;
        CWndBase* w = m.CreateWnd(id, 0, extra, &notify, 0);
        if (!w) return;
        const WndHandle h = w->handle;
        // Puts x between -20 and 139 and y between -15 and 104, so windows can hang over the
        // screen edges; posX 200 gives 40 - 20 = 20.
        w->MoveTo(posX % kScreenW - 20, posY % kScreenH - 15);
        // The window already has its notify, which can destroy windows, so the handle is looked up
        // before w is used again.
        if (!m.GetWnd(h)) return;
        if (styleBits & 0x20) w->Enable(false);
        if (styleBits & 0x40) w->Show(false);
        w->dropType = (styleBits & 0x80) ? -1 : 1;
        w->dropSet = 1;
        // A copy, because the calls in the loop can reach the notify and change or destroy the
        // list being walked; each handle is looked up again for the same reason.
        const std::vector<WndHandle> children = w->children;
        for (WndHandle c : children) {
            CWndBase* child = m.GetWnd(c);
            if (!child) continue;
            const uint8_t b = in.U8();
            uint32_t style = 0;
            if (b & 1) style |= kWndStyleDragSource;
            if (b & 2) style |= kWndStyleDropTarget;
            if (b & 4) style |= kWndStyleMoveSelf;
            if (b & 8) style |= kWndStyleMovable;
            child->ModifyStyle(style, 0);
            child->dropType = (b & 0x10) ? -1 : 1;
            child->dropSet = 1;
            if (b & 0x20) child->Enable(false);
            if (b & 0x40) child->Show(false);
        }
    }

    void Check() {
        int count = 0, modal = 0;
        for (CWndBase* w = m.Bottom()->next; w != m.Top(); w = w->next) {
            // Checks the back link of the following entry, end marker included, and that the
            // handle still leads to this very window.
            if (w->next->previous != w || m.GetWnd(w->handle) != w) std::abort();
            if (w->style & kWndStyleModal) ++modal;
            // Also ends the walk if the list has become a ring.
            if (++count > kWndSlotCount) std::abort();
        }
        if (count != m.UsedSlots() || modal != m.modalCount) std::abort();
        if (m.captureHandle && !m.GetWnd(m.captureHandle)) std::abort();
        if (m.focusHandle && !m.GetWnd(m.focusHandle)) std::abort();
        // Hover is held as a pointer, not a handle, so it is compared with the window that its own
        // handle leads to.
        if (m.hoverWnd && m.GetWnd(m.hoverWnd->handle) != m.hoverWnd) std::abort();
    }
};

int FuzzNotify::OnNotify(CWndBase* wnd, int event, int, uint32_t, uint32_t p2) {
    FuzzWorld& w = *world;
    // Lets at most five notifies nest (depth 0 to 4); deeper ones return 1 without reading input,
    // which stops endless recursion.
    if (w.depth > 4) return 1;
    ++w.depth;
    // The low three bits choose the action and the top bit the answer: 0x80 destroys the sender
    // and returns 0, while 0x07 does nothing and returns 1.
    const uint8_t action = w.in.U8();
    switch (action % 8) {
        case 0: w.m.DestroyWnd(wnd->handle); break;
        case 1: w.m.DestroyWnd(w.AnyWindow()); break;
        case 2:
            // The cap of 200 keeps windows created from within notifies from piling up; new ones
            // get this same notify and so join in.
            if (w.m.UsedSlots() < 200) w.m.CreateWnd(1 + w.in.U8() % 12, 0, 0, this, 0);
            break;
        case 3:
            if (CWndBase* other = w.m.GetWnd(w.AnyWindow())) other->Show(!other->visible);
            break;
        case 4:
            if (event == kWndEvDrag) {
                if (auto* state = GetScriptRefs().Resolve<CWndManager::DragState>(p2, ScriptRefKind::DragState)) {
                    // The record belongs to the world, so the pointer given to the drag outlives
                    // this call. There is only one, and a later drag overwrites it.
                    w.record = {wnd->handle, 1, 1, static_cast<uint32_t>(wnd->definitionId), 7};
                    state->data = &w.record;
                }
            }
            break;
        case 5: w.m.PostEvent(w.AnyWindow(), w.in.U8() % 20, 0, 0); break;
        default: break;
    }
    --w.depth;
    return (action & 0x80) ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        StartRenderer();
        SetScreenSize(kScreenW, kScreenH);
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    FuzzInput input;
    UiInput* previous = SetUiInput(&input);
    {
        FuzzWorld world;
        // Must be set before any window is created, because OnNotify follows this pointer without
        // a check.
        world.notify.world = &world;
        world.in = {data, size};
        world.m.SetScreenSize(kScreenW, kScreenH);
        world.m.SetXmlFileLoader(&Loader);
        world.m.Init();
        if (world.m.LoadWindowResource("fuzz.xml", false)) {
            const int windows = 1 + world.in.U8() % 12;
            for (int i = 0; i < windows; ++i) {
                // Separate declarators are evaluated left to right, so the four bytes keep a fixed
                // order, which reads placed in one call's arguments would not.
                const uint8_t id = world.in.U8(), style = world.in.U8(), x = world.in.U8(), y = world.in.U8();
                world.Build(1 + id % 12, style, x, y);
            }
            world.Check();
            for (int tick = 0; tick < 200 && !world.in.Empty(); ++tick) {
                const uint8_t op = world.in.U8();
                input.x = world.in.U8() % kScreenW;
                input.y = world.in.U8() % kScreenH;
                // Presses last one tick while down carries over, which lets a drag run across
                // ticks.
                input.pressed[0] = input.pressed[1] = false;
                input.wheel = 0;
                input.tab = false;
                input.cleared = false;
                if (op & 0x01) input.pressed[0] = input.down[0] = true;
                // Release is applied after press, so it wins when both bits are set: 0x03 leaves
                // the button up.
                if (op & 0x02) input.down[0] = false, input.pressed[0] = false;
                if (op & 0x04) input.pressed[1] = input.down[1] = true;
                if (op & 0x08) input.down[1] = false, input.pressed[1] = false;
                if (op & 0x10) input.wheel = (op & 0x20) ? 1 : -1;
                // Shares bit 0x20 with the wheel direction, so 0x70 turns the wheel by 1 and
                // presses Tab in the same tick.
                if ((op & 0x60) == 0x60) input.tab = true;
                // These three match the whole byte, whose low bits have already acted: 0x81 also
                // presses button 0 and 0x82 releases it.
                if (op == 0x80) world.m.SetHelpMode(!world.m.helpMode);
                if (op == 0x81) world.m.captureHandle = world.AnyWindow();
                if (op == 0x82) world.m.CancelDrag();
                world.m.ProcessInput();
                EndScriptTick();
                world.Check();
            }
        }
        // Done by hand while the notify and drag record still exist; as members declared after the
        // manager, they would be destroyed before it.
        world.m.DestroyAllWindows();
        world.m.CancelDrag();
    }
    SetUiInput(previous);
    GetScriptRefs().Clear();
    return 0;
}
