// Message boxes: the box window, its layout and the delivery of the answer, and the manager's
// MessageBox that opens one.
#include "client/ui/wnd/wnd_msgbox.h"

#include <algorithm>
#include <cstdio>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/util/client_utils.h"
#include "engine/util/saturate.h"
#include "gfx/render/render_state.h"

namespace {


const void* MsgBoxTraceData(uintptr_t v) { return reinterpret_cast<const void*>(v); }

// The frame buffer the boxes are centred on (the toolkit's screen size before the renderer runs).
int MsgBoxFrameSize(bool width) {
    const int v = width ? g_render.screenWidth : g_render.screenHeight;
    return v > 0 ? v : WndScreenSize(width);
}

}  // namespace

MsgBoxLayoutIds& GetMsgBoxLayoutIds() {
    static MsgBoxLayoutIds ids;
    return ids;
}

void SetMsgBoxLayoutIds(int box, int text, int buttonA1, int buttonA2, int buttonB1, int buttonB2) {
    GetMsgBoxLayoutIds() = {box, text, buttonA1, buttonA2, buttonB1, buttonB2};
}

void MsgBoxButtonIds(int kind, int* first, int* second) {
    const MsgBoxLayoutIds& ids = GetMsgBoxLayoutIds();
    int a = ids.buttonA1, b = 0;
    if (kind == 1) b = ids.buttonA2;
    if (kind == 2) a = ids.buttonB1, b = ids.buttonB2;
    if (first) *first = a;
    if (second) *second = b;
}

IMBNotify::~IMBNotify() {
    for (CWndMsgBox* box : openBoxes_) box->mbNotify = nullptr;
}

CWndMsgBox::~CWndMsgBox() { SetMsgBoxNotify(nullptr); }

void CWndMsgBox::SetMsgBoxNotify(IMBNotify* notify) {
    if (mbNotify) {
        auto& list = mbNotify->openBoxes_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    mbNotify = notify;
    if (mbNotify) mbNotify->openBoxes_.push_back(this);
}

bool CWndMsgBox::Init(const char* newText, int kind, WndHandle owner, int32_t value, IMBNotify* notify) {
    const MsgBoxLayoutIds& ids = GetMsgBoxLayoutIds();
    const auto found = manager->Definitions().find(ids.box);
    if (found == manager->Definitions().end()) return false;
    // 1. The box: no parent, modal.
    Create(found->second, 0, kWndStyleModal);
    text = newText ? newText : "";
    buttonKind = kind;
    // 2. The text (a missing definition only leaves it out).
    CWndBase* textWnd = manager->CreateWnd(ids.text, handle, 0, this, 1);
    textHandle = textWnd ? textWnd->handle : 0;
    auto* textStatic = dynamic_cast<CWndStatic*>(textWnd);
    if (textStatic) textStatic->SetText(text.c_str());
    // 3. The buttons.
    int buttonIds[2];
    MsgBoxButtonIds(kind, &buttonIds[0], &buttonIds[1]);
    int buttonCount = 0;
    for (int i = 0; i < 2 && buttonIds[i] != 0; ++i) {
        CWndBase* button = manager->CreateWnd(buttonIds[i], handle, 0, this, 1);
        if (!button) return false;
        buttonHandles[i] = button->handle;
        ++buttonCount;
    }
    // Creating a child may have run a handler that destroyed the text window.
    textWnd = manager->GetWnd(textHandle);
    textStatic = dynamic_cast<CWndStatic*>(textWnd);
    CWndBase* first = manager->GetWnd(buttonHandles[0]);
    if (!first) return false;
    // 4. The button row.
    const int64_t pitch = int64_t{first->Width()} + 8;
    const int64_t rowWidth = buttonCount * pitch;
    // 5. The text window fitted to its text.
    if (textStatic) textStatic->FitToText(ClampToInt32(rowWidth + 8), 16, 0, 0);
    const int64_t textWidth = textWnd ? textWnd->Width() : rowWidth + 8;
    const int64_t textHeight = textWnd ? textWnd->Height() : 16;
    // 6. The box grows to hold the text and the button row.
    const int64_t dw = textWidth - workWidth;
    const int64_t dh = textHeight + first->Height() + 30 - workHeight;
    workWidth = ClampToInt32(workWidth + dw);
    workHeight = ClampToInt32(workHeight + dh);
    right = ClampToInt32(right + dw);
    bottom = ClampToInt32(bottom + dh);
    fillWidth = ClampToInt32(fillWidth + dw);
    fillHeight = ClampToInt32(fillHeight + dh);
    // 7. Text at the work origin, the buttons centred below it.
    const int64_t workLeft = int64_t{left} + workX, workTop = int64_t{top} + workY;
    if (textWnd) textWnd->MoveTo(ClampToInt32(workLeft), ClampToInt32(workTop));
    for (int i = 0; i < buttonCount; ++i) {
        if (CWndBase* button = manager->GetWnd(buttonHandles[i]))
            button->MoveTo(ClampToInt32(workLeft + (workWidth - rowWidth + 8) / 2 + i * pitch),
                           ClampToInt32(workTop + textHeight + 30));
    }
    // 8. Who hears the answer.
    ownerHandle = owner;
    SetMsgBoxNotify(notify);
    userValue = value;
    // 9. Centred on the frame buffer.
    MoveTo(ClampToInt32((int64_t{MsgBoxFrameSize(true)} - Width()) / 2),
           ClampToInt32((int64_t{MsgBoxFrameSize(false)} - Height()) / 2));
    PostCreate();
    return true;
}

int CWndMsgBox::OnNotify(CWndBase* wnd, int event, int defId, uint32_t, uint32_t) {
    if (event != kWndEvCommand || !manager) return 1;
    CWndManager* m = manager;
    const WndHandle self = handle;
    if (mbNotify && wnd) {
        int first = 0, second = 0;
        MsgBoxButtonIds(buttonKind, &first, &second);
        // Told by the button that was pressed, whatever its definition id says.
        int result = -1;
        if (wnd->handle == buttonHandles[0] && defId == first)
            result = 0;
        else if (wnd->handle == buttonHandles[1] && defId == second)
            result = 1;
        if (result >= 0) {
            const WndHandle owner = ownerHandle;
            const int32_t value = userValue;
            if (CWndBase* ownerWnd = m->GetWnd(owner))
                if (const char* name = ownerWnd->GetEventHandler(kWndEvMsgBox))
                    GetLua().CallWndHandlerMsgBox(name, owner, static_cast<uint32_t>(ownerWnd->definitionId), result,
                                                  value);
            // The handler may have destroyed the notify object (the box then forgot it).
            if (mbNotify) mbNotify->OnMsgBox(result, owner, value);
        }
    }
    m->DestroyWnd(self);
    return 1;
}

WndHandle CWndManager::MessageBox(const char* text, int kind, WndHandle ownerHandle, int32_t userValue,
                                  IMBNotify* notify) {
    if (kind < 0 || kind > 2) kind = 0;
    // A box that no button could close would take every press for the rest of the run: without
    // its definition or a button definition of its kind it is not opened.
    const MsgBoxLayoutIds& ids = GetMsgBoxLayoutIds();
    int buttonIds[2];
    MsgBoxButtonIds(kind, &buttonIds[0], &buttonIds[1]);
    if (!definitions_.count(ids.box) || !definitions_.count(buttonIds[0]) ||
        (buttonIds[1] != 0 && !definitions_.count(buttonIds[1]))) {
        TraceRecord("MessageBox:LoadWindowRes", nullptr, kind);
        return 0;
    }
    // 1. A slot.
    if (!FindFreeSlot()) {
        TraceRecord("MessageBox:tableFull", nullptr, kind);
        return 0;
    }
    // 2. The box object in its slot and the z-order.
    auto box = std::make_unique<CWndMsgBox>();
    box->manager = this;
    box->classCode = kWndKindBase;
    const uint32_t slot = nextFreeSlot;
    box->handle = MakeWndHandle(slot, nextSerial);
    if (++nextSerial > kWndSerialMax) nextSerial = 1;
    CWndMsgBox* w = box.release();
    SetSlot(slot, w);
    const WndHandle handle = w->handle;
    LinkNew(w);
    --freeSlotCount;
    nextFreeSlot = 0;
    FindFreeSlot();
    // 3. Layout, focus and the modal count.
    const bool ready = w->Init(text, kind, ownerHandle, userValue, notify);
    w = dynamic_cast<CWndMsgBox*>(GetWnd(handle));
    if (!ready || !w) {
        // A button that could not be created (a full table): nothing is left behind.
        if (w) {
            w->SetMsgBoxNotify(nullptr);
            if (w->style & kWndStyleModal) ++modalCount;  // DestroyWnd releases it
            DestroyWnd(handle);
        }
        TraceRecord("MessageBox:tableFull", MsgBoxTraceData(0), kind);
        return 0;
    }
    std::fprintf(stderr, "%s\n", w->text.c_str());  // headless runs show the text here
    FocusFirst(w);
    if (w->style & kWndStyleModal) ++modalCount;
    return handle;
}
